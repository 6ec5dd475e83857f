#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A stand-in settings portal for tests: owns org.freedesktop.portal.Desktop on the session bus and
answers org.freedesktop.appearance color-scheme as a desktop's portal does.

Usage: settings-portal.py dark|light|none. Prints "ready" once the name is owned. Each line read on
standard input (dark, light or none) changes the scheme and emits SettingChanged, as when the user
switches the desktop's style. Runs until it is killed or its input ends.
"""
import sys

from gi.repository import Gio, GLib

PORTAL = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
SETTINGS = "org.freedesktop.portal.Settings"
XML = """
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{sa{sv}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/><arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/><arg type="s" name="key"/><arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
SCHEMES = {"none": 0, "dark": 1, "light": 2}

state = {"scheme": 0, "connection": None}


def on_call(connection, sender, path, interface, method, params, invocation):
    if method in ("Read", "ReadOne"):
        namespace, key = params.unpack()
        if (namespace, key) != ("org.freedesktop.appearance", "color-scheme"):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound", "Requested setting not found")
            return
        value = GLib.Variant("u", state["scheme"])
        # Read wraps the value once more, as the portal has always done for it.
        inner = GLib.Variant("v", value) if method == "Read" else value
        invocation.return_value(GLib.Variant("(v)", (inner,)))
        return
    if method == "ReadAll":
        appearance = {"color-scheme": GLib.Variant("u", state["scheme"])}
        invocation.return_value(GLib.Variant("(a{sa{sv}})", ({"org.freedesktop.appearance": appearance},)))
        return
    invocation.return_dbus_error("org.freedesktop.DBus.Error.UnknownMethod", method)


def on_get(connection, sender, path, interface, name):
    return GLib.Variant("u", 2) if name == "version" else None


def on_line(channel, condition):
    line = channel.readline()
    if not line:
        loop.quit()
        return False
    word = line.strip()
    if word in SCHEMES and state["connection"] is not None:
        state["scheme"] = SCHEMES[word]
        state["connection"].emit_signal(
            None, PATH, SETTINGS, "SettingChanged",
            GLib.Variant("(ssv)", ("org.freedesktop.appearance", "color-scheme", GLib.Variant("u", state["scheme"]))))
        state["connection"].flush_sync(None)
        print("changed " + word, flush=True)
    return True


loop = GLib.MainLoop()


def main():
    state["scheme"] = SCHEMES[sys.argv[1] if len(sys.argv) > 1 else "none"]
    info = Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0]

    def on_bus(connection, name):
        state["connection"] = connection
        connection.register_object(PATH, info, on_call, on_get, None)

    def on_name(connection, name):
        print("ready", flush=True)

    def on_lost(connection, name):
        print("settings-portal: could not own " + PORTAL, file=sys.stderr, flush=True)
        loop.quit()

    Gio.bus_own_name(Gio.BusType.SESSION, PORTAL, Gio.BusNameOwnerFlags.NONE, on_bus, on_name, on_lost)
    GLib.io_add_watch(GLib.IOChannel.unix_new(sys.stdin.fileno()), GLib.PRIORITY_DEFAULT,
                      GLib.IOCondition.IN | GLib.IOCondition.HUP, on_line)
    loop.run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
