// Must not compile: the camera layer cannot see the widgets.
#include "ui/main_window.h"
