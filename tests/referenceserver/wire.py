"""Reading of the frames a client sends, with every deviation from the wire rules noted.

The checks here need no state; the server adds the ones that do (fresh Sequence,
agreed key, decryption)."""

import re

from lxml import etree

import keys

ENVELOPE = ("Sequence", "Type", "Token", "Command", "DataRandomKey", "SecuID", "Pack")

# Request commands and the one record their pack carries.
REQUEST_RECORDS = {
    "EXCHANGE_PUBLICKEY": "DHShareKeyReq",
    "NOTIFY_DEVICE_ADD": "AddDevicesReq",
    "NOTIFY_DEVICE_DEL": "DelDevicesReq",
    "SET_DEVICE_UPDATE": "SetDevUpdateReqs",
}
SERVER_COMMANDS = ("NOTIFY_DEVICE_NEEDUPDATE", "NOTIFY_DEVICE_UPDATE_STATUS")

KEY_REQUEST_FIELDS = ("P", "G", "PublicKey", "SecuSID", "AESSupports")
ADD_DEVICE_FIELDS = ("Name", "Guid", "UserName", "Pwd", "Networks")
NETWORK_FIELDS = ("Ip", "Port")
DEL_DEVICE_FIELDS = ("Name", "Guid")
ORDER_FIELDS = ("Name", "Guid", "ID", "UpdatePackageName", "UpdatePackagPath", "StateFeedBack")

MAX_DEVICES_PER_REQUEST = 500
MAX_ORDERS_PER_REQUEST = 100
PRIME_BITS = 1024
GENERATOR = 2
AES_SUPPORTS = "AES128/ECB/NoPadding"
EMPTY_TOKEN = keys.token("")

_DECLARATION = re.compile(r"""<\?xml version=(["'])1\.0\1 encoding=(["'])UTF-8\2\?>""")
_INTEGER = re.compile(r"-?[0-9]+")
_PARSER = etree.XMLParser(resolve_entities=False, no_network=True, huge_tree=True)


class Request:
    """One request as read from a frame; fields the frame lacked stay empty."""

    def __init__(self):
        self.sequence = ""
        self.type = ""
        self.token = ""
        self.command = ""
        self.data_random_key = ""
        self.secu_id = ""
        # EXCHANGE_PUBLICKEY: the record's texts, and the numbers when they are usable.
        self.key_request = {}
        self.prime = None
        self.generator = None
        self.client_public = None
        # The other commands: one dict per list entry, keyed by element name.
        self.entries = []


class Frame:
    """What one received frame held: the request (None when unusable) and the deviations."""

    def __init__(self):
        self.request = None
        self.deviations = []

    def deviate(self, text):
        self.deviations.append(text)

    # Element helpers -------------------------------------------------------------------

    def _children(self, element, where):
        """The element children; comments, instructions and stray text are deviations."""
        if element.text and element.text.strip():
            self.deviate("%s: stray text %r" % (where, element.text.strip()[:40]))
        result = []
        for child in element:
            if isinstance(child.tag, str):
                result.append(child)
            else:
                self.deviate("%s: unexpected node %r" % (where, etree.tostring(child)[:40]))
            if child.tail and child.tail.strip():
                self.deviate("%s: stray text %r" % (where, child.tail.strip()[:40]))
        return result

    def _fields(self, element, names, where):
        """The children of a record, which must be exactly `names` in this order.

        Returns the first element of each known name, so that the rest can still be read."""
        children = self._children(element, where)
        found = [child.tag for child in children]
        if found != list(names):
            self.deviate("%s: children are [%s], expected [%s]"
                         % (where, ", ".join(found), ", ".join(names)))
        if element.attrib and element.tag != "Message":
            self.deviate("%s: unexpected attributes %s" % (where, dict(element.attrib)))
        result = {}
        for child in children:
            result.setdefault(child.tag, child)
        return result

    def _text(self, fields, name, where):
        element = fields.get(name)
        if element is None:
            return ""
        if len(element) or element.attrib:
            self.deviate("%s/%s: must hold text only" % (where, name))
        return element.text or ""

    def _integer(self, fields, name, where, low=-2**31, high=2**31 - 1):
        text = self._text(fields, name, where)
        if _INTEGER.fullmatch(text) is None or not low <= int(text) <= high:
            self.deviate("%s/%s: %r is not a decimal integer in [%d, %d]"
                         % (where, name, text, low, high))
            return None
        return int(text)

    def _entries(self, element, entry_name, where):
        children = self._children(element, where)
        others = sorted({child.tag for child in children if child.tag != entry_name})
        if others:
            self.deviate("%s: holds [%s] besides %s" % (where, ", ".join(others), entry_name))
        if element.attrib:
            self.deviate("%s: unexpected attributes %s" % (where, dict(element.attrib)))
        return [child for child in children if child.tag == entry_name]

    def _hex_number(self, text, where):
        try:
            return keys.hex_to_number(text)
        except ValueError as error:
            self.deviate("%s %s" % (where, error))
            return None

    # Records ---------------------------------------------------------------------------

    def _read_key_request(self, record, request):
        where = "DHShareKeyReq"
        fields = self._fields(record, KEY_REQUEST_FIELDS, where)
        texts = {name: self._text(fields, name, where) for name in KEY_REQUEST_FIELDS}
        request.key_request = texts
        prime = self._hex_number(texts["P"], where + "/P")
        generator = self._hex_number(texts["G"], where + "/G")
        public = self._hex_number(texts["PublicKey"], where + "/PublicKey")
        if prime is not None:
            if prime.bit_length() != PRIME_BITS or pow(2, prime - 1, prime) != 1:
                self.deviate("%s/P is not a %d-bit prime" % (where, PRIME_BITS))
                prime = None
        if generator is not None and generator != GENERATOR:
            self.deviate("%s/G is not %d" % (where, GENERATOR))
        if prime is not None and public is not None and not 1 < public < prime - 1:
            self.deviate("%s/PublicKey is outside the group" % where)
            public = None
        if not keys.is_guid(texts["SecuSID"]):
            self.deviate("%s/SecuSID %r is not a GUID" % (where, texts["SecuSID"]))
        if texts["AESSupports"] != AES_SUPPORTS:
            self.deviate("%s/AESSupports is %r, expected %r"
                         % (where, texts["AESSupports"], AES_SUPPORTS))
        request.prime, request.generator, request.client_public = prime, generator, public

    def _list_entries(self, record, entry_name, entry_fields, limit, what):
        """(where, fields) of each entry of a list record, once its length is checked."""
        entries = self._entries(record, entry_name, record.tag)
        self._check_count(len(entries), limit, record.tag, what)
        for index, entry in enumerate(entries):
            where = "%s/%s[%d]" % (record.tag, entry_name, index)
            yield where, self._fields(entry, entry_fields, where)

    def _read_add_devices(self, record, request):
        for where, fields in self._list_entries(record, "Device", ADD_DEVICE_FIELDS,
                                                MAX_DEVICES_PER_REQUEST, "devices"):
            entry = {name: self._text(fields, name, where) for name in ADD_DEVICE_FIELDS[:4]}
            entry["Ip"], entry["Port"] = "", None
            networks = fields.get("Networks")
            if networks is not None:
                found = self._entries(networks, "Network", where + "/Networks")
                if len(found) != 1:
                    self.deviate("%s/Networks holds %d Network elements, expected 1"
                                 % (where, len(found)))
                if found:
                    net_where = where + "/Networks/Network"
                    net = self._fields(found[0], NETWORK_FIELDS, net_where)
                    entry["Ip"] = self._text(net, "Ip", net_where)
                    entry["Port"] = self._integer(net, "Port", net_where, 0, 65535)
            request.entries.append(entry)

    def _read_del_devices(self, record, request):
        for where, fields in self._list_entries(record, "Device", DEL_DEVICE_FIELDS, None,
                                                "devices"):
            request.entries.append({name: self._text(fields, name, where)
                                    for name in DEL_DEVICE_FIELDS})

    def _read_orders(self, record, request):
        for where, fields in self._list_entries(record, "DevUpdateReq", ORDER_FIELDS,
                                                MAX_ORDERS_PER_REQUEST, "orders"):
            entry = {name: self._text(fields, name, where)
                     for name in ("Name", "Guid", "UpdatePackageName", "UpdatePackagPath")}
            entry["ID"] = self._integer(fields, "ID", where)
            if entry["ID"] not in (None, 0):
                self.deviate("%s/ID is %d, expected 0" % (where, entry["ID"]))
            entry["StateFeedBack"] = self._integer(fields, "StateFeedBack", where)
            request.entries.append(entry)

    def _check_count(self, count, limit, where, what):
        if count == 0:
            self.deviate("%s: holds no %s" % (where, what))
        elif limit is not None and count > limit:
            self.deviate("%s: holds %d %s, at most %d are allowed" % (where, count, what, limit))

    # The envelope ----------------------------------------------------------------------

    def _expected_token(self, request):
        if request.command == "EXCHANGE_PUBLICKEY":
            k = request.key_request
            return keys.token(k["SecuSID"] + k["PublicKey"] + k["P"] + k["G"])
        if request.command == "NOTIFY_DEVICE_ADD":
            return keys.token(request.secu_id + request.data_random_key)
        return EMPTY_TOKEN

    def read(self, data):
        if isinstance(data, bytes):
            self.deviate("binary frame: every message is a text frame")
            return
        if not data.endswith("\0"):
            self.deviate("the text does not end with a zero byte")
        elif data.count("\0") > 1:
            self.deviate("the text holds %d zero bytes; exactly one, at its end, is allowed"
                         % data.count("\0"))
        text = data.split("\0", 1)[0]
        if _DECLARATION.match(text) is None:
            self.deviate('the text does not begin with the declaration of XML version "1.0" and '
                         'encoding "UTF-8"')
        try:
            root = etree.fromstring(text.encode("utf-8"), _PARSER)
        except etree.XMLSyntaxError as error:
            self.deviate("not well-formed XML: %s" % error)
            return
        if root.tag != "Message":
            self.deviate("the root element is %r, expected 'Message'" % root.tag)
            return
        if dict(root.attrib) != {"version": "v1.0"}:
            self.deviate("Message attributes are %s, expected {'version': 'v1.0'}"
                         % dict(root.attrib))
        fields = self._fields(root, ENVELOPE, "Message")
        request = Request()
        request.sequence = self._text(fields, "Sequence", "Message")
        request.type = self._text(fields, "Type", "Message")
        request.token = self._text(fields, "Token", "Message")
        request.command = self._text(fields, "Command", "Message")
        request.data_random_key = self._text(fields, "DataRandomKey", "Message")
        request.secu_id = self._text(fields, "SecuID", "Message")

        if request.type != "REQ":
            self.deviate("Message/Type is %r; a client sends only 'REQ'" % request.type)
        record_name = REQUEST_RECORDS.get(request.command)
        if record_name is None:
            if request.command in SERVER_COMMANDS:
                self.deviate("Message/Command %r is sent by servers only" % request.command)
            else:
                self.deviate("Message/Command %r is not a request command" % request.command)
            return
        if not keys.is_guid(request.sequence):
            self.deviate("Message/Sequence %r is not a GUID" % request.sequence)
        if request.command != "NOTIFY_DEVICE_ADD":
            for name, value in (("DataRandomKey", request.data_random_key),
                                ("SecuID", request.secu_id)):
                if value:
                    self.deviate("Message/%s must be empty in %s" % (name, request.command))

        pack = fields.get("Pack")
        records = self._entries(pack, record_name, "Pack") if pack is not None else []
        if len(records) != 1:
            self.deviate("Pack holds %d %s elements, expected 1" % (len(records), record_name))
        readers = {
            "EXCHANGE_PUBLICKEY": self._read_key_request,
            "NOTIFY_DEVICE_ADD": self._read_add_devices,
            "NOTIFY_DEVICE_DEL": self._read_del_devices,
            "SET_DEVICE_UPDATE": self._read_orders,
        }
        if records:
            readers[request.command](records[0], request)
        elif request.command == "EXCHANGE_PUBLICKEY":
            request.key_request = {name: "" for name in KEY_REQUEST_FIELDS}

        expected = self._expected_token(request)
        if request.token != expected:
            self.deviate("Message/Token is %r, expected %r" % (request.token, expected))
        self.request = request


def read_frame(data):
    """Reads one received WebSocket message (str for a text frame, bytes for binary)."""
    frame = Frame()
    frame.read(data)
    return frame
