#pragma once

#include "cells/file_name.h"
#include "x11/x11_font.h"

// The files' prefix from the font's XLFD properties: FAMILY_NAME, then
// ADD_STYLE_NAME, Bold, Italic or Oblique and SETWIDTH_NAME where they
// apply; the no-name mark without FAMILY_NAME.
void set_x11_prefix(PrefixBuffer& prefix, const X11Properties& properties);
