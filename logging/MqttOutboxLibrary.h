#pragma once

#include <QString>

#include <mosquitto.h>

// The libmosquitto functions MqttOutbox calls, behind a module (vq742-mqtt) loaded at the first
// MQTT use: every other command starts without libmosquitto and the OpenSSL it brings, and runs
// on a PC that has neither. Each member is the library function of that name, as the library
// declares it.
struct MqttOutboxLibrary
{
    decltype(&::mosquitto_lib_init) libInit;
    decltype(&::mosquitto_new) newClient;
    decltype(&::mosquitto_destroy) destroy;
    decltype(&::mosquitto_connect_callback_set) connectCallbackSet;
    decltype(&::mosquitto_disconnect_callback_set) disconnectCallbackSet;
    decltype(&::mosquitto_publish_callback_set) publishCallbackSet;
    decltype(&::mosquitto_log_callback_set) logCallbackSet;
    decltype(&::mosquitto_username_pw_set) usernamePwSet;
    decltype(&::mosquitto_tls_set) tlsSet;
    decltype(&::mosquitto_int_option) intOption;
    decltype(&::mosquitto_pub_topic_check) pubTopicCheck;
    decltype(&::mosquitto_will_set) willSet;
    decltype(&::mosquitto_reconnect_delay_set) reconnectDelaySet;
    decltype(&::mosquitto_threaded_set) threadedSet;
    decltype(&::mosquitto_connect_async) connectAsync;
    decltype(&::mosquitto_loop_forever) loopForever;
    decltype(&::mosquitto_reconnect) reconnect;
    decltype(&::mosquitto_disconnect) disconnect;
    decltype(&::mosquitto_publish) publish;
    decltype(&::mosquitto_strerror) strerror;
    decltype(&::mosquitto_connack_string) connackString;

    // The module, loaded and resolved once; null when it cannot be, with `why` saying, in one
    // line, where it was looked for and why it failed (libmosquitto missing, say).
    static const MqttOutboxLibrary *get(QString *why = nullptr);
};

// The module's entry point, by this name.
#define VQ742_MQTT_MODULE_ENTRY "vq742MqttModule"
