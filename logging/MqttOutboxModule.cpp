// The MQTT module: libmosquitto's functions for MqttOutboxLibrary, the only part of the program
// linked to libmosquitto.
#include "logging/MqttOutboxLibrary.h"

namespace {
// The entries are matched to the struct's members by position, so both lists must keep the same
// order. The compiler rejects a swap only where the types differ: mosquitto_reconnect and
// mosquitto_disconnect share one signature, and exchanging them would build and then call the
// wrong one.
constexpr MqttOutboxLibrary Library{&mosquitto_lib_init,
                                    &mosquitto_new,
                                    &mosquitto_destroy,
                                    &mosquitto_connect_callback_set,
                                    &mosquitto_disconnect_callback_set,
                                    &mosquitto_publish_callback_set,
                                    &mosquitto_log_callback_set,
                                    &mosquitto_username_pw_set,
                                    &mosquitto_tls_set,
                                    &mosquitto_int_option,
                                    &mosquitto_pub_topic_check,
                                    &mosquitto_will_set,
                                    &mosquitto_reconnect_delay_set,
                                    &mosquitto_threaded_set,
                                    &mosquitto_connect_async,
                                    &mosquitto_loop_forever,
                                    &mosquitto_reconnect,
                                    &mosquitto_disconnect,
                                    &mosquitto_publish,
                                    &mosquitto_strerror,
                                    &mosquitto_connack_string};
} // namespace

// C linkage keeps the exported name unmangled, so it equals the string in VQ742_MQTT_MODULE_ENTRY.
// The table lives inside the module, so the pointer holds only while the module stays loaded.
extern "C" Q_DECL_EXPORT const MqttOutboxLibrary *vq742MqttModule()
{
    return &Library;
}
