#pragma once

#include "link/SerialLink.h"

#include <functional>
#include <memory>

// Where every window gets its serial port. Production makes real ports; tests install a
// maker of in-memory fakes.
class SerialLinkFactory
{
public:
    using Maker = std::function<std::unique_ptr<SerialLink>()>;

    static std::unique_ptr<SerialLink> create();
    // An empty maker returns to real ports.
    static void setMaker(Maker maker);
};
