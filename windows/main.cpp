// vdlw's entry: the platform starts the program and calls WinMain.
#include "vdlw.h"
#include "vdlwres.h"

#include "guistart.h"

namespace {

// A text of the string table, read before the platform (and its LoadString) is started.
const char* tableText(int id)
{
    for (int i = 0; i < vdlw::Resources.stringCount; ++i)
        if (vdlw::Resources.strings[i].id == id)
            return vdlw::Resources.strings[i].text;
    return "";
}

}  // namespace

int main(int argc, char** argv)
{
    const int answered = answerBeforeSession(
        argc, argv, {"vdlw", tableText(vdlw::IDS_HELP), tableText(vdlw::IDS_VERSION), tableText(vdlw::IDS_NODISPLAY)});
    if (answered >= 0)
        return answered;
    return win16::startProgram(argc, argv, &vdlw::Resources, vdlw::WinMain, "org.vandrel.vdlw");
}
