#pragma once

#include <cstdint>
#include <string>

// Base64 with the standard alphabet, "=" padding and no line breaks.

// Hands out a zero-terminated text from the C heap (the caller frees it with free) and returns
// its length; -1 when no memory can be had. No input bytes give the empty text.
int32_t base64_encode(const unsigned char* pbyIn, int32_t iLength, char** ppszOut);

// The same text into strOut, whose content it replaces, for callers that keep it in a string
// (no second heap block and copy); -1 when the input is not valid or too long.
int32_t base64_encode_into(const unsigned char* pbyIn, int32_t iLength, std::string& strOut);

// Decodes groups of four characters into pbyOut, which the caller makes large enough, and
// returns the bytes written. A group that does not begin with an alphabet character ends the
// text; a malformed group gives -1; a group with "=" is the last one.
int32_t base64_decode(const char* pszIn, unsigned char* pbyOut);

// The character's index in the alphabet, or -1.
int32_t base64_char_index(char c);
