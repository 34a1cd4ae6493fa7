// Must not compile: the camera layer cannot see the application layer.
#include "app/import/camera_import.h"
