# bash completion for vdlc: options, their values, and files.
_vdlc()
{
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    case $cur in
        --paths=*) COMPREPLY=($(compgen -P --paths= -W 'host dos' -- "${cur#*=}")); return ;;
        --sort=*) COMPREPLY=($(compgen -P --sort= -W 'none path name ext date size' -- "${cur#*=}")); return ;;
        --order=*) COMPREPLY=($(compgen -P --order= -W 'ascending descending' -- "${cur#*=}")); return ;;
        --columns=*) COMPREPLY=($(compgen -P --columns= -W 'size,date,text size,date,attributes,text none' -- "${cur#*=}")); return ;;
        --*=*) COMPREPLY=(); return ;;
    esac
    case $prev in
        -f|--file) COMPREPLY=($(compgen -f -- "$cur")); return ;;
        -e|-j|--text|--threads|--newer|--older|--larger|--smaller|--drives) COMPREPLY=(); return ;;
        --index-build|--index-update|--index-drop|--index-status) COMPREPLY=($(compgen -d -- "$cur")); return ;;
        --index-file) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    esac
    if [[ $cur == -* ]]; then
        local long="--help --version --vimgrep --json --files-with-matches --count --null --all --verbose --bell
            --read-only --no-read-only --hidden --no-hidden --system --no-system --directories
            --no-directories --normal --no-normal --one-per-line --no-one-per-line --path-first --name-first
            --subdirectories --no-subdirectories --ignore-case --case-sensitive --entire-drive
            --no-entire-drive --first-only --no-first-only --regex --fixed-strings --word --text= --file= --paths= --columns= --sort= --order=
            --newer= --older= --larger= --smaller= --threads= --drives=
            --no-index --index-file= --index-build= --index-update= --index-drop= --index-status="
        COMPREPLY=($(compgen -W "$long -e -f -F -w -l -c -0 -j -h -i" -- "$cur"))
        [[ ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
        return
    fi
    if [[ $cur == /* && ${#cur} -le 3 && $cur != */*/* ]]; then
        COMPREPLY=($(compgen -W '/S /S- /I /I- /R /R- /W /W- /E /E- /1 /1- /?' -- "$cur"))
    fi
    COMPREPLY+=($(compgen -f -- "$cur"))
}
complete -o filenames -F _vdlc vdlc
