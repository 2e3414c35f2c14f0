// velmo-convert: converts one PDF for velmo-server in a process of its own (see conversion_child.h).

#include "conversion/conversion_child.h"

int main(int argc, char *argv[])
{
    return velmo::server::runConversionChild(argc, argv);
}
