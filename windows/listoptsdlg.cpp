// "List options": its boxes are shown but have no effect on the list.
#include "vdlw.h"
#include "vdlwres.h"

namespace vdlw {

using namespace win16;

LRESULT LISTOPTSDLGPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return okCancelDlgProc(hwnd, message, wParam, lParam);
}

}  // namespace vdlw
