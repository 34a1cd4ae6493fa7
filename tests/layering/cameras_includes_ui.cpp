// Must not compile: the camera layer cannot see the widgets.
#include "ui/shell/main_window.h"
