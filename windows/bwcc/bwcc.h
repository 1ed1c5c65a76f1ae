// The optional control library's window classes and their styles, as dialog templates name them.
// Programs call no function of the library; loading it is enough.
#pragma once

namespace bwcc {

constexpr const char* kDialogClass = "bordlg";
constexpr const char* kButtonClass = "BorBtn";
constexpr const char* kCheckClass = "BorCheck";
constexpr const char* kShadeClass = "BorShade";

// BorShade styles: a recessed frame (optionally titled by its text), a raised panel, or a
// horizontal or vertical dip line.
constexpr unsigned kShadeGroup = 1;
constexpr unsigned kShadeRaised = 2;
constexpr unsigned kShadeHorizontalDip = 3;
constexpr unsigned kShadeVerticalDip = 4;

}  // namespace bwcc
