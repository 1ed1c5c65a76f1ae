// Stands in for the Presentation Manager as a whole; relies on Qt Widgets, port/dos and port/os2.
#pragma once

#include "pmcontrols.h"
#include "pmdef.h"
#include "pmdialog.h"
#include "pmgpi.h"
#include "pmpresparam.h"
#include "pmresource.h"
#include "pmservices.h"
#include "pmthread.h"
#include "pmwin.h"
