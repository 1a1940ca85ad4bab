#pragma once

#include <string>

class CDHAlgorithm;

// The share key of a key agreement: SHA-256 of the Diffie-Hellman shared secret (its bytes
// without leading zeros), cut to its first 16 bytes. An upgrade server derives it the same way.
const int kShareKeyDigestLength = 32;
const int kShareKeyLength = 16;

// Computes the shared secret with the peer's public key (hexadecimal text) and writes the
// digest (kShareKeyDigestLength bytes) and the share key (kShareKeyLength bytes). False when
// no secret can be computed; both outputs are then left as they were.
bool DeriveShareKey(CDHAlgorithm& dh, const std::string& strPeerPublicKey, unsigned char* pbyDigest,
                    unsigned char* pbyShareKey);
