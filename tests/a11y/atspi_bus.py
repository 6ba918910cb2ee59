"""A small client of the AT-SPI accessibility bus over D-Bus: what a screen reader sees of a program."""

import time

import dbus

ACCESSIBLE = "org.a11y.atspi.Accessible"
PROPERTIES = "org.freedesktop.DBus.Properties"
CALL_TIMEOUT = 20  # seconds for one call; a program busy in a modal loop still answers at once

# Bits of AT-SPI's state set (atspi-constants.h, AtspiStateType).
STATE_FOCUSED = 12
STATE_SELECTED = 23
STATE_SHOWING = 25
# AtspiRelationType: what labels a control (a label with the control as its buddy).
RELATION_LABELLED_BY = 2


def wait_for(what, probe, timeout=60.0, step=0.1):
    """Calls probe until it gives something true and returns that; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        try:
            value = probe()
            if value:
                return value
        except dbus.exceptions.DBusException as error:  # the program may still be building the tree
            last_error = error
        if time.monotonic() > deadline:
            raise AssertionError(f"no apareció a tiempo: {what}" + (f" ({last_error})" if last_error else ""))
        time.sleep(step)


class Bus:
    def __init__(self):
        session = dbus.SessionBus()
        launcher = session.get_object("org.a11y.Bus", "/org/a11y/bus")
        # What a desktop does when the user turns on the screen reader: programs then join the bus.
        launcher.Set("org.a11y.Status", "IsEnabled", True, dbus_interface=PROPERTIES)
        address = launcher.GetAddress(dbus_interface="org.a11y.Bus")
        self.connection = dbus.bus.BusConnection(address)

    def node(self, name, path):
        return Node(self, str(name), str(path))

    def desktop(self):
        return self.node("org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root")


class Node:
    def __init__(self, bus, name, path):
        self.bus = bus
        self.name_on_bus = name
        self.path = path
        self.proxy = bus.connection.get_object(name, path, introspect=False)

    def __eq__(self, other):
        return (self.name_on_bus, self.path) == (other.name_on_bus, other.path)

    def call(self, method, *args, interface=ACCESSIBLE):
        return getattr(self.proxy, method)(*args, dbus_interface=interface, timeout=CALL_TIMEOUT)

    def prop(self, name, interface=ACCESSIBLE):
        return self.proxy.Get(interface, name, dbus_interface=PROPERTIES, timeout=CALL_TIMEOUT)

    @property
    def name(self):
        return str(self.prop("Name"))

    @property
    def description(self):
        return str(self.prop("Description"))

    @property
    def role(self):
        return str(self.call("GetRoleName"))

    def states(self):
        low, high = self.call("GetState")[:2]
        bits = int(low) | (int(high) << 32)
        return {bit for bit in range(64) if bits & (1 << bit)}

    def showing(self):
        return STATE_SHOWING in self.states()

    def closed(self):
        """Whether the window is hidden, or gone from the bus (a box that was deleted)."""
        try:
            return not self.showing()
        except dbus.exceptions.DBusException as error:
            if error.get_dbus_name() == "org.freedesktop.DBus.Error.UnknownObject":
                return True
            raise

    def labelled_by(self):
        """The names of what labels this node."""
        names = []
        for kind, targets in self.call("GetRelationSet"):
            if int(kind) == RELATION_LABELLED_BY:
                names += [self.bus.node(name, path).name for name, path in targets]
        return names

    def children(self):
        return [self.bus.node(name, path) for name, path in self.call("GetChildren")]

    def interfaces(self):
        return [str(i) for i in self.call("GetInterfaces")]

    def text(self):
        """The node's text (a field, a label), when it has one."""
        if "org.a11y.atspi.Text" not in self.interfaces():
            return None
        count = int(self.prop("CharacterCount", "org.a11y.atspi.Text"))
        return str(self.call("GetText", 0, count, interface="org.a11y.atspi.Text"))

    def press(self):
        """Runs the node's first action (Press for a button, a tab)."""
        self.call("DoAction", 0, interface="org.a11y.atspi.Action")

    def walk(self, depth=0):
        """(depth, node) for this node and those under it, in order."""
        yield depth, self
        for child in self.children():
            yield from child.walk(depth + 1)

    def find(self, role, name=None, showing=False):
        """The first node of role (and name) under this one; only one on screen, if showing."""
        for _, node in self.walk():
            if node.role == role and (name is None or node.name == name) and (not showing or node.showing()):
                return node
        return None

    def find_all(self, role):
        return [node for _, node in self.walk() if node.role == role]
