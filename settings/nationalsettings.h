// The national date values of the result lines, read once at start-up.
#pragma once

// Sets DateOrder and DateSeparator: "iDate" and "sDate" under "PM_National" in the system profile
// when the user set them, else the country information (the locale's date format), else
// month-day-year with "/". DateOrder keeps the low 16 bits of "iDate"; the separator is cut to one
// character. Called once by the start-up before the main window opens (and by vdlc).
void readNationalSettings();
