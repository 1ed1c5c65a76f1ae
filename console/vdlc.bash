# bash completion for vdlc: options, their values, and files.
#
# Bash breaks words at "=" (COMP_WORDBREAKS), so "--sort=s" reaches the function as "--sort" "="
# "s"; both that and the whole word are understood. Replies are read a line each, so that a name
# with blanks stays one word.
_vdlc_reply()
{
    mapfile -t COMPREPLY < <(compgen "$@")
}

_vdlc()
{
    local cur prev option value
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    option= value=
    if [[ $cur == = ]]; then
        option=$prev
    elif [[ $prev == = && $COMP_CWORD -ge 2 ]]; then
        option=${COMP_WORDS[COMP_CWORD-2]} value=$cur
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*} value=${cur#*=}
    fi
    if [[ -n $option ]]; then
        local values=
        case $option in
            --paths) values='host dos' ;;
            --sort) values='none path name ext date size' ;;
            --order) values='ascending descending' ;;
            --color) values='auto always never' ;;
            --encoding) values='auto none cp437 cp850 cp1252 latin1' ;;
            --columns) values='size,date,text size,date,attributes,text none' ;;
            --file) _vdlc_reply -f -- "$value" ;;
        esac
        [[ -n $values ]] && _vdlc_reply -W "$values" -- "$value"
        # A whole word keeps its option in front of the value it completes.
        if [[ $cur == --*=* ]]; then
            local i
            for i in "${!COMPREPLY[@]}"; do COMPREPLY[i]=$option=${COMPREPLY[i]}; done
        fi
        return
    fi
    case $prev in
        -f|--file) _vdlc_reply -f -- "$cur"; return ;;
        -e|-j|-m|-A|-B|-C|--text|--threads|--max-count|--after-context|--before-context|--context|--newer|--older|--larger|--smaller|--drives) COMPREPLY=(); return ;;
        --index-build|--index-update|--index-drop|--index-status) _vdlc_reply -d -- "$cur"; return ;;
        --index-file) _vdlc_reply -f -- "$cur"; return ;;
    esac
    if [[ $cur == -* ]]; then
        local long="--help --version --vimgrep --json --files-with-matches --count --null --all --verbose --bell --no-profile
            --quiet --stats --only-matching
            --read-only --no-read-only --hidden --no-hidden --system --no-system --directories
            --no-directories --normal --no-normal --one-per-line --no-one-per-line --path-first --name-first
            --subdirectories --no-subdirectories --ignore-case --case-sensitive --entire-drive
            --no-entire-drive --first-only --no-first-only --regex --fixed-strings --word --text= --file= --paths= --columns= --sort= --order=
            --newer= --older= --larger= --smaller= --threads= --drives= --exclude= --encoding= --max-count= --color=
            --after-context= --before-context= --context=
            --no-index --index-file= --index-build= --index-update= --index-drop= --index-status="
        _vdlc_reply -W "$long -e -f -F -w -l -c -0 -j -h -i -m -o -q -A -B -C" -- "$cur"
        [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    COMPREPLY=()
    if [[ $cur == /* && ${#cur} -le 3 && $cur != */*/* ]]; then
        _vdlc_reply -W '/S /S- /I /I- /R /R- /W /W- /E /E- /1 /1- /X: /?' -- "$cur"
    fi
    local files
    mapfile -t files < <(compgen -f -- "$cur")
    COMPREPLY+=("${files[@]}")
}
complete -o filenames -F _vdlc vdlc
