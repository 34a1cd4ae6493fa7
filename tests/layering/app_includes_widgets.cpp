// Must not compile: the application layer is built without QtWidgets.
#include <QWidget>
