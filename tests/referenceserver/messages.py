"""Writing of the messages the server sends: answers and posts, in the wire form."""

from lxml import etree

import keys

DECLARATION = '<?xml version="1.0" encoding="UTF-8"?>\n'

# Record layouts of the posts: (element, kind) in element order; kind is str, int or a
# nested layout.
HISTORY = (("Language", int), ("ConfigVersion", str), ("DevTypeName", str),
           ("FirmwareVersion", str), ("BuildNumber", str))
UPDATE_INFO = (("Name", str), ("Guid", str), ("ID", int), ("UpdatePackageName", str),
               ("UpdateDescription", str), ("UpdatePackageVersion", str), ("History", HISTORY))
UPDATE_STATE = (("Name", str), ("Guid", str), ("ID", int), ("UpdatePackageName", str),
                ("Progress", int), ("State", int), ("Error", int))

# Post command -> (pack record, entry element, entry layout).
POSTS = {
    "NOTIFY_DEVICE_NEEDUPDATE": ("DeviceUpdateInfosPost", "DeviceUpdateInfo", UPDATE_INFO),
    "NOTIFY_DEVICE_UPDATE_STATUS": ("NotifyDevUpdateStates", "DevUpdateState", UPDATE_STATE),
}


def _add_fields(parent, fields):
    for name, value in fields:
        etree.SubElement(parent, name).text = str(value)


def _message(message_type, command, record, sequence):
    root = etree.Element("Message", version="v1.0")
    _add_fields(root, (("Sequence", sequence), ("Type", message_type),
                       ("Token", keys.token("")), ("Command", command),
                       ("DataRandomKey", ""), ("SecuID", "")))
    etree.SubElement(root, "Pack").append(record)
    body = etree.tostring(root, encoding="unicode", pretty_print=True)
    return DECLARATION + body + "\0"


def key_answer(sequence, public_hex, secu_sid, timeout, aes_param):
    record = etree.Element("DHShareKeyRsp")
    _add_fields(record, (("PublicKey", public_hex), ("TimeOut", timeout),
                         ("SecuSID", secu_sid), ("AESParam", aes_param)))
    return _message("RSP", "EXCHANGE_PUBLICKEY", record, sequence)


def status_answer(sequence, command, module, code):
    record = etree.Element("ResponseStatus")
    _add_fields(record, (("ErrorModule", module), ("ErrorCode", code)))
    return _message("RSP", command, record, sequence)


def _build_entry(parent, name, layout, values, where):
    if not isinstance(values, dict):
        raise ValueError("%s must be an object" % where)
    unknown = sorted(set(values) - {field for field, _ in layout})
    if unknown:
        raise ValueError("%s has unknown fields %s" % (where, unknown))
    element = etree.SubElement(parent, name)
    for field, kind in layout:
        value = values.get(field)
        if isinstance(kind, tuple):
            _build_entry(element, field, kind, value or {}, where + "." + field)
            continue
        if value is None:
            value = kind()
        if kind is int and (not isinstance(value, int) or isinstance(value, bool)):
            raise ValueError("%s.%s must be an integer" % (where, field))
        if kind is str and not isinstance(value, str):
            raise ValueError("%s.%s must be a string" % (where, field))
        etree.SubElement(element, field).text = str(value)


def post(command, entries):
    """A POST of `command` whose list holds `entries`: dicts keyed by element name, missing
    fields at their defaults. Raises ValueError on a field that does not fit."""
    record_name, entry_name, layout = POSTS[command]
    if not isinstance(entries, list):
        raise ValueError("records must be a list")
    record = etree.Element(record_name)
    for index, values in enumerate(entries):
        _build_entry(record, entry_name, layout, values, "records[%d]" % index)
    sequence = keys.new_guid()
    return sequence, _message("POST", command, record, sequence)
