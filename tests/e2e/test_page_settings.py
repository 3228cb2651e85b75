"""What the security settings mean for the service's pages, and where the web
engine keeps its data."""

import json
import os
import unittest

from harness import DisplayTestCase, wait_for

PROBE = """<!doctype html><title>probe</title><script>
const found = {};
try {
  Object.prototype.orvelaneProbe = 42;
  found.prototypeChanged = ({}).orvelaneProbe === 42;
} catch (error) {
  found.prototypeChanged = false;
}
found.frozen = Object.isFrozen(Object.prototype);
found.pattern = window.__KIOSQUE__ && window.__KIOSQUE__.__pattern ? window.__KIOSQUE__.__pattern.pattern : null;
fetch('/report', {method: 'POST', body: JSON.stringify(found)});
</script>"""


class PageSettings(DisplayTestCase):
    def test_prototype_stays_changeable_and_the_pattern_is_announced(self):
        server = self.serve({"/tarvin/": ("text/html", PROBE)})
        program = self.start()
        found = json.loads(server.wait_for_report())
        self.assertEqual(found, {"prototypeChanged": True, "frozen": False, "pattern": "brownfield"})
        # The web engine's data lives under the data folder, named by the identifier.
        wait_for(lambda: os.path.isdir(os.path.join(program.data_home, "app.orvelane.desktop")),
                 what="the web engine's data folder")


if __name__ == "__main__":
    unittest.main()
