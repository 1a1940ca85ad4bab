"""Key agreement, ciphers, tokens and identifiers of the upgrade-server side."""

import base64
import hashlib
import re
import secrets
import uuid

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

_BASE64 = re.compile(r"(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?")
_GUID = re.compile(r"\{?[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}?")
_UPPER_HEX = re.compile(r"(?:[0-9A-F]{2})+")


def token(text):
    """The message token: lower-case hexadecimal SHA-256 of the text's bytes."""
    return hashlib.sha256(text.encode("utf-8")).hexdigest()


def new_guid():
    return str(uuid.uuid4()).upper()


def is_guid(text):
    return _GUID.fullmatch(text) is not None


def number_to_hex(value):
    """Upper-case hexadecimal, two digits per byte, no leading zero byte."""
    digits = format(value, "X")
    return digits if len(digits) % 2 == 0 else "0" + digits


def hex_to_number(text):
    """The number of an upper-case hexadecimal text in the form number_to_hex writes.

    Raises ValueError naming what is wrong."""
    if not text:
        raise ValueError("is empty")
    if _UPPER_HEX.fullmatch(text) is None:
        raise ValueError("is not upper-case hexadecimal with two digits per byte")
    if text.startswith("00"):
        raise ValueError("has a leading zero byte")
    return int(text, 16)


def strict_b64decode(text):
    """Standard-alphabet base64 with padding and no line breaks, nothing else."""
    if _BASE64.fullmatch(text) is None:
        raise ValueError("is not padded standard base64")
    return base64.b64decode(text, validate=True)


def minimal_bytes(value):
    """Big-endian bytes without leading zero bytes (the form the client hashes)."""
    return value.to_bytes((value.bit_length() + 7) // 8, "big")


def share_key_of_secret(secret):
    return hashlib.sha256(minimal_bytes(secret)).digest()[:16]


class ServerKeyPair:
    """The server's half of one key agreement, over the group the client sent."""

    def __init__(self, prime, generator):
        self.prime = prime
        self.private = secrets.randbelow(prime - 3) + 2
        self.public = pow(generator, self.private, prime)

    def share_key(self, peer_public):
        if not 1 < peer_public < self.prime - 1:
            raise ValueError("public key is outside the group")
        return share_key_of_secret(pow(peer_public, self.private, self.prime))


def aes_ecb_decrypt(key, data):
    """AES-128-ECB with PKCS#7 padding. Raises ValueError on a bad length or padding."""
    if not data or len(data) % 16:
        raise ValueError("cipher text of %d bytes is not a positive multiple of 16" % len(data))
    decryptor = Cipher(algorithms.AES(key), modes.ECB()).decryptor()
    padded = decryptor.update(data) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    try:
        return unpadder.update(padded) + unpadder.finalize()
    except ValueError:
        raise ValueError("PKCS#7 padding is invalid") from None


def decrypt_base64_field(key, text):
    """The plain bytes of an encrypted, base64-encoded field."""
    return aes_ecb_decrypt(key, strict_b64decode(text))
