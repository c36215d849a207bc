// Linked into every test that may build widgets: the plain-text rule is in force from the
// moment the test's application exists, as it is in the program.
#include "core/plaintextrule.h"

#include <QCoreApplication>

Q_COREAPP_STARTUP_FUNCTION(installPlainTextRule)
