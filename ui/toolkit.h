// The window toolkit as the rest of the program sees it, each role in a header of its own:
// include the one you need.
#pragma once

#include "ui/accessibility.h"
#include "ui/browser.h"
#include "ui/click_label.h"
#include "ui/colors.h"
#include "ui/file_dialog.h"
#include "ui/file_drop.h"
#include "ui/press_on_enter.h"
#include "ui/program_identity.h"
#include "ui/prompts.h"
#include "ui/text_box.h"
#include "ui/twips.h"
