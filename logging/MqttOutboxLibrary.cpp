/*
 * Loads the module holding the MQTT library's function table on the first call and answers every
 * later call from that one result.
 */
#include "logging/MqttOutboxLibrary.h"

#include "link/ProgramModule.h"

namespace {
struct LoadedMqtt
{
    const MqttOutboxLibrary *library = nullptr;
    QString why;
};

LoadedMqtt loadMqtt()
{
    LoadedMqtt result;
    QString tried;
    result.library = ProgramModule::load<MqttOutboxLibrary>(QStringLiteral("vq742-mqtt"),
                                                            VQ742_MQTT_MODULE_ENTRY, &tried);
    if (!result.library)
        result.why = QStringLiteral("the MQTT module could not be loaded: ") + tried;
    return result;
}
} // namespace

const MqttOutboxLibrary *MqttOutboxLibrary::get(QString *why)
{
    // Initialised once even with concurrent first callers; a failed load is kept too, so its
    // reason repeats without another try.
    static const LoadedMqtt loaded = loadMqtt();
    if (!loaded.library && why)
        *why = loaded.why;
    return loaded.library;
}
