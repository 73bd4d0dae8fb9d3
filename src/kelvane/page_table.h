#pragma once
// kelvane's pages, in page order: the one place that names them.
#include "shell/pagehost.h"

const PageTable& KelvanePages();
