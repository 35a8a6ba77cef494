"""Kinlore II's scripting interface for Python scripts.

Kinlore II publishes its application, its open documents, their records
and every object a reply hands out on the session bus (service
"org.kinlore.KinloreII"). This module wraps them as Python objects:

    import kinlore
    app = kinlore.application()
    doc = kinlore.document()          # the database the script started from
    person = doc.record("I1")
    print(person.name, person.birthDate, person.father)
    person.deathDate = "12 MAR 1851"  # undoable in Kinlore II's Edit menu
    album = doc.make_album("Found")
    doc.add_to_album([person], album)
    doc.export_gedcom("/tmp/copy.ged", ["xOp2"])   # ANSEL
    resi = person.make_structure("RESI", "Lyon")   # a line of the record
    doc.move([doc.record("N2")], person)           # the note becomes the person's
    print(app.command("scriptUserDate", datetext="1 JAN 1900"))

Reading an attribute reads the property of that name; setting one sets
it. Every object answers command(name, **arguments) with the command
names and argument keys of the scripting reference. A request Kinlore II
refuses raises KinloreError, with the reason as its text and the error
number (-1708 for a refusal) as its number; when Kinlore II started the
script, that refusal also ends it and the run panel shows why. A question
put to the user that nobody answers (its timeout= passed, Kinlore II ended
or closed it first) raises KinloreError -1712. A change that Kinlore II
could not begin within its timeout= (15 seconds for a call given none)
because its user had a question or panel up, or a save, export or
consolidation kept the records, raises KinloreError -1711 (Busy): nothing
was changed, and nothing will be; the script may try again once the user
has answered.

application() always reaches the Kinlore II that runs now, also after it
was quit and started again; an object found in one that has ended stays
that one's, and using it raises KinloreError -1728.
"""

import os
import sys

try:
    import dbus
except ImportError as _missing:
    # A Python of its own (a virtual environment, say) often lacks the bus
    # binding that the system's Python has.
    raise ImportError(
        "The kinlore module needs the package dbus-python (the Python module 'dbus'), which %s cannot "
        "import (%s). Install dbus-python for this Python, for example with 'pip install dbus-python' in a "
        "virtual environment, or the system package python3-dbus." % (sys.executable, _missing),
        name="dbus") from None

# What the script printed before Kinlore II stops it reaches the run panel.
if hasattr(sys.stdout, "reconfigure"):
    sys.stdout.reconfigure(line_buffering=True)

SERVICE = os.environ.get("KINLORE_SERVICE", "org.kinlore.KinloreII")
ROOT = "/org/kinlore/KinloreII"
NOTHING = "/"

_OBJECT = "org.kinlore.KinloreII.Object"
_APPLICATION = "org.kinlore.KinloreII.Application"
_DOCUMENT = "org.kinlore.KinloreII.Document"
_SCRIPTING = "org.kinlore.KinloreII.Scripting"
_STRUCTURES = "org.kinlore.KinloreII.Structures"
_ALBUM = "org.kinlore.KinloreII.Album"

_WRONG_KIND = "org.kinlore.KinloreII.Error.WrongKind"
_NO_SUCH_OBJECT = "org.kinlore.KinloreII.Error.NoSuchObject"
_NOT_ANSWERED = "org.kinlore.KinloreII.Error.NotAnswered"
_BUSY = "org.kinlore.KinloreII.Error.Busy"
_NUMBERS = {
    "org.kinlore.KinloreII.Error.NotHandled": -1708,
    _NO_SUCH_OBJECT: -1728,
    _WRONG_KIND: -1703,
    "org.kinlore.KinloreII.Error.NotModifiable": -10003,
    _NOT_ANSWERED: -1712,
    _BUSY: -1711,
}
# The bus's word that a name has nobody behind it: the Kinlore II it named
# has ended.
_GONE = frozenset(("org.freedesktop.DBus.Error.ServiceUnknown", "org.freedesktop.DBus.Error.NameHasNoOwner"))
_NO_REPLY = "org.freedesktop.DBus.Error.NoReply"


class KinloreError(Exception):
    """A request that Kinlore II refused: `text` says why, `number` is the
    error number (-1708 for a refusal)."""

    def __init__(self, text, number, name=""):
        super().__init__(text)
        self.text = text
        self.number = number
        self.name = name

    def __str__(self):
        return self.text


_bus = None
# The bus name of the Kinlore II last reached (its own, not the service's):
# the objects it hands out are its own, and mean nothing to another.
_running = None


def bus():
    """The session bus connection the module talks over."""
    global _bus
    if _bus is None:
        _bus = dbus.SessionBus()
    return _bus


def _now_running():
    global _running
    if _running is None:
        try:
            _running = str(bus().activate_name_owner(SERVICE))
        except dbus.exceptions.DBusException as error:
            raise KinloreError("Kinlore II is not running and could not be started (%s)"
                               % (error.get_dbus_message() or error.get_dbus_name()), 0,
                               error.get_dbus_name() or "") from None
    return _running


def _ended(what):
    return KinloreError("%s belongs to a Kinlore II that has ended; find it again through kinlore.application()"
                        % what, _NUMBERS[_NO_SUCH_OBJECT], _NO_SUCH_OBJECT)


def _objects_of(value):
    if isinstance(value, Object):
        yield value
    elif isinstance(value, (list, tuple)):
        for item in value:
            yield from _objects_of(item)
    elif isinstance(value, dict):
        for item in value.values():
            yield from _objects_of(item)


# The bus library gives up on an answer after 25 seconds. The requests that
# wait on a person (a question, a file chooser, the print dialog, a record
# to choose, an install that asks before it overwrites) or on long work (a
# script run, a consolidation, a save, an export) wait as long as it takes,
# unless the caller gives timeout= (in seconds). The longest wait the bus
# library carries is as long as it takes; a longer timeout= is the same.
WAIT_AS_LONG_AS_IT_TAKES = 0x7FFFFFFF / 1000.0
_WAITING_COMMANDS = frozenset((
    "scriptUserOptionScriptCommand", "scriptUserOpenFile", "scriptUserOpenFolder", "scriptUserSaveFile",
    "scriptUserInputCommand", "scriptUserChoiceCommand", "scriptInstallExtension", "scriptRunScriptCommand",
    "handleChooseOneRecordCommand", "handlePrintScriptCommand", "handleConsolidateMMScriptCommand",
    "handleSaveScriptCommand", "handleExportGEDCOMFileScriptCommand",
))
# The questions to the person, which Kinlore II takes down when the
# caller's time is up, as it refuses a change that could not begin by then.
# The caller waits a moment longer than its time for Kinlore II's word, so
# that an answer given or a change begun just before the end is never lost.
_QUESTIONS = frozenset((
    "scriptUserOptionScriptCommand", "scriptUserOpenFile", "scriptUserOpenFolder", "scriptUserSaveFile",
    "scriptUserInputCommand", "scriptUserChoiceCommand",
))
_LAST_WORD = 2.0


def _seconds(timeout):
    """timeout= as a wait in seconds; None when the caller gave none."""
    if timeout is None:
        return None
    if isinstance(timeout, bool) or not isinstance(timeout, (int, float)):
        raise KinloreError("timeout= takes a number of seconds, not %r" % (timeout,), _NUMBERS[_WRONG_KIND],
                           _WRONG_KIND)
    if not timeout >= 0:
        raise KinloreError("timeout= takes a number of seconds, 0 or more, not %r" % (timeout,),
                           _NUMBERS[_WRONG_KIND], _WRONG_KIND)
    return float(timeout) if timeout < WAIT_AS_LONG_AS_IT_TAKES else WAIT_AS_LONG_AS_IT_TAKES


def _call(target, interface, method, signature, *arguments, wait=None, asks=False, given=()):
    """Sends the request to the Kinlore II the target belongs to (the one
    that runs now for the application), waiting `wait` seconds (None: the
    bus's own time); the answer as Python values. `asks`: the request puts
    a question to the person. `given`: the Python values among the
    arguments, whose objects must come from the same Kinlore II."""
    global _running
    for first in (True, False):
        destination = target._owner or _now_running()
        for value in given:
            for found in _objects_of(value):
                if found._owner is not None and found._owner != destination:
                    raise _ended(repr(found))
        try:
            if wait is None:
                answer = bus().call_blocking(destination, target.path, interface, method, signature, arguments)
            else:
                answer = bus().call_blocking(destination, target.path, interface, method, signature, arguments,
                                             timeout=wait)
            return _plain(answer, destination)
        except (TypeError, ValueError, OverflowError) as error:
            # An argument the bus cannot carry as the request's signature asks
            # (text for an index, an object of no kind Kinlore II knows) is
            # refused as Kinlore II refuses a value of the wrong kind.
            raise KinloreError("%s takes (%s): %s" % (method, signature, error), _NUMBERS[_WRONG_KIND],
                               _WRONG_KIND) from None
        except dbus.exceptions.DBusException as error:
            name = error.get_dbus_name() or ""
            text = error.get_dbus_message() or name
            if name in _GONE:
                if target._owner is not None:
                    raise _ended(repr(target)) from None
                # The Kinlore II last reached has ended: the one that runs
                # now is asked (nothing reached the ended one).
                if first and destination == _running:
                    _running = None
                    continue
            if name == _NO_REPLY and asks:
                if wait is not None and wait < WAIT_AS_LONG_AS_IT_TAKES:
                    text = "The question was not answered in the time its caller gave."
                else:
                    text = "The question was not answered: Kinlore II ended first (%s)" % text
                raise KinloreError(text, _NUMBERS[_NOT_ANSWERED], _NOT_ANSWERED) from None
            number = _NUMBERS.get(name)
            if number is None:
                number = -1708 if name.startswith("org.kinlore.") else 0
            raise KinloreError(text, number, name) from None


def _wrap(path, owner):
    path = str(path)
    if path == NOTHING:
        return None
    if path == ROOT:
        return Application(path)
    if "/documents/" in path and "/records/" not in path:
        return Document(path, owner)
    return Object(path, owner)


def _plain(value, owner):
    """A reply as Python values: object paths as objects of the Kinlore II
    `owner` names, "/" as None."""
    if isinstance(value, dbus.ObjectPath):
        return _wrap(value, owner)
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, dbus.String):
        return str(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32, dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [_plain(item, owner) for item in value]
    if isinstance(value, (dbus.Dictionary, dict)):
        return {str(key): _plain(item, owner) for key, item in value.items()}
    return value


def _bus_value(value):
    """A Python value as it travels: objects as their paths, None as "/"."""
    if value is None:
        return dbus.ObjectPath(NOTHING)
    if isinstance(value, Object):
        return dbus.ObjectPath(value.path)
    if isinstance(value, bool):
        return dbus.Boolean(value)
    if isinstance(value, int):
        return dbus.Int64(value)
    if isinstance(value, (list, tuple)):
        return dbus.Array([_bus_value(item) for item in value], signature="v")
    if isinstance(value, dict):
        return dbus.Dictionary({str(key): _bus_value(item) for key, item in value.items()}, signature="sv")
    return value


class Object:
    """Any object of Kinlore II: a record, a structure, an album, a window.
    Its properties read and set as attributes."""

    __slots__ = ("path", "_owner")

    def __init__(self, path, owner=None):
        object.__setattr__(self, "path", str(path))
        # The bus name of the Kinlore II the object is in; None for one
        # that runs now (the application).
        object.__setattr__(self, "_owner", None if owner is None else str(owner))

    def _call(self, interface, method, signature, *arguments, **options):
        return _call(self, interface, method, signature, *arguments, **options)

    def get(self, name):
        return self._call(_OBJECT, "Get", "s", name)

    def set(self, name, value):
        self._call(_OBJECT, "Set", "sv", name, _bus_value(value), given=(value,))

    def command(self, name, timeout=None, **arguments):
        """Sends the command with its named arguments; the answer, or None.
        A command that waits on a person or on long work waits as long as
        it takes, any other the bus's 25 seconds; timeout= (seconds, 0 or
        more) says how long instead. A question to the person whose
        timeout= passes is taken down, unanswered; a change that could not
        begin by then is refused (Busy) and never made."""
        wait = _seconds(timeout)
        values = {k: _bus_value(v) for k, v in arguments.items()}
        asks = name in _QUESTIONS
        if wait is not None:
            values["timeout"] = dbus.Double(wait)
            wait = min(wait + _LAST_WORD, WAIT_AS_LONG_AS_IT_TAKES)
        elif name in _WAITING_COMMANDS:
            wait = WAIT_AS_LONG_AS_IT_TAKES
        return self._call(_OBJECT, "Command", "sa{sv}", name, dbus.Dictionary(values, signature="sv"),
                          wait=wait, asks=asks, given=tuple(arguments.values()))

    # ---- a record's or structure's child structures (each change undoes
    # in one step of Kinlore II's Edit menu)

    def make_structure(self, tag, contents="", index=-1):
        """A new child line with the tag and contents, at the index (last
        when negative); answers the new structure."""
        return self._call(_STRUCTURES, "Make", "a{sv}x",
                          dbus.Dictionary({"name": tag, "contents": contents}, signature="sv"), index)

    def replace_structure(self, index, tag, contents=""):
        """A new child line with the tag and contents in the place of the
        child at the index (last when past the end); answers it."""
        return self._call(_STRUCTURES, "ReplaceAt", "a{sv}x",
                          dbus.Dictionary({"name": tag, "contents": contents}, signature="sv"), index)

    def delete_structure(self, index):
        """Removes the child at the index; an index outside does nothing."""
        self._call(_STRUCTURES, "DeleteAt", "x", index)

    def delete(self):
        """Removes this structure from its record, or deletes this record."""
        self._call(_STRUCTURES, "Delete", "")

    def move_structure(self, structure, before=None):
        """Moves a structure of the same database here, before the child
        `before`, or last."""
        self._call(_STRUCTURES, "Move", "oo", dbus.ObjectPath(structure.path), _bus_value(before),
                   given=(structure, before))

    def copy_structure(self, structure, before=None):
        """Puts a copy of a structure of the same database here, as
        move_structure places; answers the copy."""
        return self._call(_STRUCTURES, "Copy", "oo", dbus.ObjectPath(structure.path), _bus_value(before),
                          given=(structure, before))

    # ---- an album's records (each change undoes in one step)

    def record_at(self, index):
        """The album's record at the index (from 0)."""
        return self._call(_ALBUM, "RecordAt", "x", index)

    def record_named(self, name):
        return self._call(_ALBUM, "RecordNamed", "s", name)

    def record_with_id(self, record_id):
        return self._call(_ALBUM, "RecordWithID", "s", record_id)

    def add_records(self, records):
        """Adds records of the album's database to the album."""
        self._call(_ALBUM, "Add", "ao", dbus.Array([dbus.ObjectPath(r.path) for r in records], signature="o"),
                   given=(list(records),))

    def remove_record_at(self, index):
        """Takes the record at the index out of the album (the record stays
        in the database)."""
        self._call(_ALBUM, "RemoveAt", "x", index)

    def __getattr__(self, name):
        if name.startswith("_"):
            raise AttributeError(name)
        return self.get(name)

    def __setattr__(self, name, value):
        if name.startswith("_") or name == "path":
            raise AttributeError("%s cannot be set" % name)
        self.set(name, value)

    def __eq__(self, other):
        return isinstance(other, Object) and other.path == self.path and other._owner == self._owner

    def __hash__(self):
        return hash((self.path, self._owner))

    def __repr__(self):
        return "<%s %s>" % (type(self).__name__, self.path)


class Document(Object):
    """An open database: its records and albums by element key
    ("indiRecords", "famRecords", ..., "gedcomRecords", "userAlbumsRecords")."""

    __slots__ = ()

    def elements(self, key):
        return self._call(_DOCUMENT, "Elements", "s", key)

    def element(self, key, index):
        return self._call(_DOCUMENT, "ElementAt", "sx", key, index)

    def named(self, key, name):
        return self._call(_DOCUMENT, "ElementNamed", "ss", key, name)

    def with_id(self, key, record_id):
        return self._call(_DOCUMENT, "ElementWithID", "ss", key, record_id)

    def record(self, record_id):
        """The record with that ID ("I1" or "@I1@")."""
        return self.with_id("gedcomRecords", record_id)

    @property
    def individuals(self):
        return self.elements("indiRecords")

    @property
    def families(self):
        return self.elements("famRecords")

    @property
    def albums(self):
        return self.elements("userAlbumsRecords")

    def make(self, key, **properties):
        return self._call(_DOCUMENT, "Make", "sa{sv}", key,
                          dbus.Dictionary({k: _bus_value(v) for k, v in properties.items()}, signature="sv"),
                          given=tuple(properties.values()))

    def make_album(self, name=None):
        return self.make("userAlbumsRecords", **({"name": name} if name is not None else {}))

    def delete(self, key, index):
        self._call(_DOCUMENT, "DeleteAt", "sx", key, index)

    def add_to_album(self, records, album):
        self.move(records, album)

    def move(self, records, target):
        """Adds the records to an album, or drops them onto a record (a
        note onto an individual links it there)."""
        self._call(_DOCUMENT, "Move", "aoo", dbus.Array([dbus.ObjectPath(r.path) for r in records], signature="o"),
                   dbus.ObjectPath(target.path), given=(list(records), target))

    def copy(self, records, target):
        """The same as move: no record leaves its place."""
        self._call(_DOCUMENT, "Copy", "aoo", dbus.Array([dbus.ObjectPath(r.path) for r in records], signature="o"),
                   dbus.ObjectPath(target.path), given=(list(records), target))

    def export_gedcom(self, path, options=None, timeout=None):
        """Writes the database as a GEDCOM file; answers what could not be
        written in the chosen character set ("" when nothing). Options are
        export codes: "xOp1" ASCII, "xOp2" ANSEL, "xOp3" UTF-8, "xOp4"
        UNICODE, "xOp5" Windows; "xOp6" LF, "xOp7" CR, "xOp8" CR LF line
        ends; "xOp9" to "xOpE" the export styles 0 to 5. Without them:
        UTF-8, LF and style 0. The user's export settings stay as they are."""
        if options is None:
            return self.command("handleExportGEDCOMFileScriptCommand", timeout=timeout, gedFileName=path)
        return self.command("handleExportGEDCOMFileScriptCommand", timeout=timeout, gedFileName=path,
                            gedOption=list(options))

    def print_window(self, show_dialog=True, settings=None, timeout=None):
        """Prints the document's front window: with the print dialog, or
        straight away with the settings (such as {"NSJobDisposition":
        "NSPrintSaveJob", "NSJobSavingURL": "file:///tmp/list.pdf"} to print
        to a PDF file; the file may also be named by its path). Returns once
        the print has ended, the file written whole; raises KinloreError
        with the reason when nothing was printed."""
        extra = {} if settings is None else {"PrintSettings": dict(settings)}
        return self.command("handlePrintScriptCommand", timeout=timeout, ShowPrintDialog=bool(show_dialog), **extra)

    def save(self, path=None, timeout=None):
        if path is None:
            return self.command("handleSaveScriptCommand", timeout=timeout)
        return self.command("handleSaveScriptCommand", timeout=timeout, **{"in": path})

    def bulk_read(self, objects, properties, arguments=None):
        """Reads the properties of many objects in one request: one list per
        property, one value per object."""
        extra = {} if arguments is None else {"argument": list(arguments)}
        return self.command("scriptBulkReaderCommand", target=list(objects), selector=list(properties), **extra)


class Application(Object):
    """Kinlore II itself: the one that runs now."""

    __slots__ = ()

    @property
    def documents(self):
        return self._call(_APPLICATION, "Documents", "")

    def document(self, index_or_name=0):
        if isinstance(index_or_name, str):
            return self._call(_APPLICATION, "DocumentNamed", "s", index_or_name)
        return self._call(_APPLICATION, "DocumentAt", "x", index_or_name)

    def make_document(self):
        return self._call(_APPLICATION, "MakeDocument", "")

    def delete_document(self, document):
        self._call(_APPLICATION, "DeleteDocument", "o", dbus.ObjectPath(document.path), given=(document,))

    def run_script(self, path, timeout=None):
        # The command, not RunScript, carries the caller's time.
        self.command("scriptRunScriptCommand", timeout=timeout, scriptPath=path)


def application():
    return Application(ROOT)


def document():
    """The database the script was started from (else the front one), or
    None when no database is open."""
    started = os.environ.get("KINLORE_DOCUMENT")
    if started:
        return Document(started, _now_running())
    documents = application().documents
    return documents[0] if documents else None
