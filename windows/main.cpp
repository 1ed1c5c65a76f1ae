// vdlw's entry: the platform starts the program and calls WinMain.
#include "vdlw.h"

int main(int argc, char** argv)
{
    return win16::startProgram(argc, argv, &vdlw::Resources, vdlw::WinMain);
}
