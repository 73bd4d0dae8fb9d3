#pragma once
// All of the small shared routines at once. New code includes the header of
// the area it needs instead: format.h, listviews.h, registry.h, files.h,
// shellitems.h, processes.h, drawing.h.
#include "ui/drawing.h"
#include "ui/files.h"
#include "ui/format.h"
#include "ui/listviews.h"
#include "ui/processes.h"
#include "ui/registry.h"
#include "ui/shellitems.h"
