// Must not compile: the link layer cannot see the camera framework.
#include "cameras/camera_base.h"
