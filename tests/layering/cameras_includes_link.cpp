// Compiles: the camera layer uses the link layer below it.
#include "link/bin_data.h"
#include "cameras/camera_base.h"
