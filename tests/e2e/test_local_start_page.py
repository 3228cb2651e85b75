"""The local start page in the real web engine, and the window that never needs it."""

import unittest

from harness import DisplayTestCase, wait_for

# The service page goes once to the local app origin; the start page sends it
# straight back to the service address, where the page reports its return.
ROUND_TRIP_PAGE = """<!doctype html><title>service</title><script>
if (!sessionStorage.getItem("left")) {
  sessionStorage.setItem("left", "1");
  window.location = "kiosque://localhost/";
} else {
  fetch("/report", {method: "POST", body: document.location.href});
}
</script>"""

# Ordinary work in the service's pages: a second page, a style sheet, an image,
# a fetch and a form sent back to the service.
WORK_PAGE = """<!doctype html><title>service</title>
<link rel="stylesheet" href="/tarvin/style.css"><img src="/tarvin/logo.svg">
<form id="f" method="post" action="/tarvin/saved"><input name="note" value="x"></form>
<script>
window.addEventListener("load", async () => {
  const answer = await fetch("/tarvin/data.json");
  await answer.json();
  if (location.pathname === "/tarvin/") location.href = "/tarvin/eleves";
  else document.getElementById("f").submit();
});
</script>"""


class LocalStartPage(DisplayTestCase):
    def test_local_origin_gets_the_start_page_which_refreshes_to_the_service(self):
        server = self.serve({"/tarvin/": ("text/html", ROUND_TRIP_PAGE)})
        program, log = self.start_watched()
        program.window()
        came_back_to = server.wait_for_report()
        self.assertTrue(came_back_to.endswith("/tarvin/"), came_back_to)
        self.assertEqual(self.local_requests(log), ["kiosque://localhost/"])
        with server.lock:
            self.assertEqual([p for p in server.requests if p == "/tarvin/"], ["/tarvin/", "/tarvin/"])

    def test_working_in_the_service_pages_never_asks_the_local_scheme(self):
        server = self.serve({
            "/tarvin/": ("text/html", WORK_PAGE),
            "/tarvin/eleves": ("text/html", WORK_PAGE),
            "/tarvin/style.css": ("text/css", "body { color: #123; }"),
            "/tarvin/logo.svg": ("image/svg+xml", '<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>'),
            "/tarvin/data.json": ("application/json", "{}"),
        })
        program, log = self.start_watched()
        program.window()
        wait_for(lambda: server.requested("/tarvin/saved"), timeout=60, what="the form to be sent")
        with server.lock:
            first = server.requests[0]
        self.assertEqual(first, "/tarvin/")
        self.assertTrue(server.requested("/tarvin/eleves"))
        self.assertEqual(self.local_requests(log), [])


if __name__ == "__main__":
    unittest.main()
