/*
 * Creates ports through an installed maker, or as QtSerialLink when none is set; the maker sits in
 * a function-local static shared by both functions.
 */
#include "link/SerialLinkFactory.h"

#include "link/QtSerialLink.h"

namespace {
SerialLinkFactory::Maker &currentMaker()
{
    static SerialLinkFactory::Maker maker;
    return maker;
}
} // namespace

std::unique_ptr<SerialLink> SerialLinkFactory::create()
{
    if (currentMaker())
        return currentMaker()();
    return std::make_unique<QtSerialLink>();
}

void SerialLinkFactory::setMaker(Maker maker)
{
    currentMaker() = std::move(maker);
}
