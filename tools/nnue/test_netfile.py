"""The network file as the trainer writes it: the fixture the engine's tests
read is what the pattern network gives today, a file reads back as written,
and a file with a changed byte, a wrong magic or a wrong length is refused.
Python's standard library only."""
import os
import unittest

import netfile

FIXTURE = os.path.join(os.path.dirname(__file__), "..", "..", "tests", "fixtures", "pattern.pbnn")


class NetfileTest(unittest.TestCase):
    def test_the_engines_fixture_is_the_pattern_network(self):
        with open(FIXTURE, "rb") as f:
            self.assertEqual(f.read(), netfile.to_bytes(netfile.pattern_network(), netfile.PATTERN_SET,
                                                        netfile.PATTERN_SCALES))

    def test_a_file_reads_back_as_written(self):
        net = netfile.pattern_network()
        net["embedding"][255][31] = -32768
        net["hidden"][0][0] = 127
        data = netfile.to_bytes(net, 3, (0, 31, 65535))
        self.assertEqual(len(data), 32 + netfile.PAYLOAD_BYTES + 4)
        self.assertEqual(netfile.from_bytes(data), (net, 3, (0, 31, 65535)))

    def test_a_wrong_file_is_refused(self):
        data = netfile.to_bytes(netfile.pattern_network(), 0, netfile.PATTERN_SCALES)
        for name, bad, message in [
            ("a changed weight", data[:100] + bytes([data[100] ^ 1]) + data[101:], "checksum"),
            ("wrong magic", b"PBNM" + data[4:], "not a network file"),
            ("cut short", data[:-1], "bytes, a network file is"),
        ]:
            with self.subTest(name), self.assertRaisesRegex(ValueError, message):
                netfile.from_bytes(bad)
        with self.assertRaisesRegex(ValueError, "not 32 rows"):
            netfile.to_bytes(dict(netfile.pattern_network(), hidden=[[0] * 32] * 31), 0, (0, 0, 1))


if __name__ == "__main__":
    unittest.main()
