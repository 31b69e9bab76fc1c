#!/usr/bin/env python3
"""Bytes written as text, the form of the tests' hand-made binary fixtures ("*.hex"): pairs of
hex digits, "quoted" ASCII runs, # comments to the end of the line, white space between.

As a program: hextext.py FILE writes the bytes of FILE to standard output.
"""

import sys


def decode(text, name='hex text'):
    """The bytes the text stands for; the name only goes into errors."""
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c == '#':
            end = text.find('\n', i)
            i = len(text) if end < 0 else end
        elif c == '"':
            end = text.find('"', i + 1)
            if end < 0:
                raise ValueError('open quote in ' + name)
            out += text[i + 1:end].encode('latin-1')
            i = end + 1
        elif c in '0123456789abcdefABCDEF':
            pair = text[i:i + 2]
            if len(pair) < 2 or pair[1] not in '0123456789abcdefABCDEF':
                raise ValueError('odd hex digit in ' + name)
            out.append(int(pair, 16))
            i += 2
        elif c.isspace():
            i += 1
        else:
            raise ValueError('unexpected character in ' + name)
    return bytes(out)


def decode_file(path):
    with open(path, encoding='latin-1') as f:
        return decode(f.read(), path)


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: hextext.py FILE')
    sys.stdout.buffer.write(decode_file(sys.argv[1]))
