// Must not compile: the camera layer cannot see the application layer.
#include "app/camera_import.h"
