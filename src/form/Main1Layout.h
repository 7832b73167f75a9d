// The layout of the main window: every control with its properties, as data.
#pragma once

#include "vcl/FormDescription.h"

const vcl::FormDescription& Form1Layout();
