#include "app/heapsettings.h"
#include "app/startup.h"

int main(int argc, char *argv[])
{
    boundHeapArenas(); // before any thread starts
    return runApplication(argc, argv, [] { startHeapTrimming(); });
}
