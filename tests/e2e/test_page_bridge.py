"""The page bridge as a service page meets it: every request that the page
sends is refused with its exact text, and one with a wrong key is never
answered."""

import json
import unittest
import urllib.parse

from harness import LOOPBACK_ORIGIN, DisplayTestCase

FETCH = "plugin:kiosque-channel|fetch"
WRONG_KEY = "wrongwrongwrongwrong"

# About 400 KB: a request without the key whose payload nests 200,000 arrays.
DEEP_MESSAGE_SCRIPT = """'{"cmd":"deep","callback":1,"error":2,"payload":' + '['.repeat(200000) + ']'.repeat(200000) + '}'"""



def reporting(body):
    """A page script that runs `body`, with `report` and `settle` at hand, then
    POSTs the report to /report (to the page's own origin, or to
    window.REPORT_URL when the page sets it)."""
    return """
(async () => {
  const report = {};
  const settle = (promise) => promise.then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
  try {
%s
  } catch (failure) {
    report.failure = String(failure && failure.stack || failure);
  }
  await fetch(window.REPORT_URL || '/report', { method: 'POST', body: JSON.stringify(report) });
})();
""" % body


# Sends each kind of request and waits for the answers.
REQUESTS_SCRIPT = reporting("""
    const bridge = window.__KIOSQUE__;
    const internals = window.__KIOSQUE_INTERNALS__;

    // What the other page scripts left on the page.
    report.path = bridge.path;
    report.unregisterListener = typeof window.__KIOSQUE_EVENT_PLUGIN_INTERNALS__.unregisterListener;

    // The real key, as the bridge sends it, so that the test can look for it
    // where it must not be.
    const stringify = JSON.stringify;
    JSON.stringify = (value, ...rest) => {
      if (value && value.options && value.options.headers) report.key = value.options.headers['Kiosque-Invoke-Key'];
      return stringify(value, ...rest);
    };
    report.first = await settle(bridge.invoke('plugin:window|set_title', { title: 'x' }));
    JSON.stringify = stringify;

    const cases = {
      tray: ['plugin:tray|set_tooltip', {}],
      missing_plugin: ['plugin:does-not-exist|run', {}],
      no_prefix: ['open_timetable', { day: 1 }],
      fetch_no_header: ['%(fetch)s', {}],
      fetch_bad_header: ['%(fetch)s', {}, { headers: { 'Kiosque-Channel-Id': 'douze' } }],
      fetch_too_big: ['%(fetch)s', {}, { headers: { 'Kiosque-Channel-Id': '4294967296' } }],
      fetch_number: ['%(fetch)s', {}, { headers: { 'Kiosque-Channel-Id': '12' } }],
      fetch_number_headers_object: ['%(fetch)s', {}, { headers: new Headers({ 'Kiosque-Channel-Id': '12' }) }],
      key_in_options_ignored: ['plugin:app|version', {}, { headers: { 'kiosque-invoke-key': 'x' } }],
      zero_byte: ['plugin:window|with\\u0000zero', {}],
    };
    const names = Object.keys(cases);
    const answers = await Promise.all(names.map((name) => settle(bridge.invoke(...cases[name]))));
    names.forEach((name, i) => { report[name] = answers[i]; });

    // Calls that cannot be sent are refused at once in the page, and leave
    // nothing behind on the page's global object.
    const globals = Object.getOwnPropertyNames(window).length;
    const atOnce = (promise) => Promise.race([
      promise.then(() => 'resolved', (e) => `${e && e.name}: ${e && e.message}`),
      new Promise((done) => setTimeout(() => done('not at once'), 0))]);
    report.invalid = {
      number: await atOnce(bridge.invoke(123)),
      nothing: await atOnce(bridge.invoke()),
      null: await atOnce(bridge.invoke(null)),
      object: await atOnce(bridge.invoke({})),
      lone_surrogate: await atOnce(bridge.invoke('\\ud800x')),
    };
    report.globals_added = Object.getOwnPropertyNames(window).length - globals;

    // Requests with a wrong key: one from the bridge itself, whose text a
    // page script alters on its way, and one straight to the message handler
    // with the key in its field. The engine settles the raw message with
    // nothing when the shell gives no answer.
    const handler = window.webkit.messageHandlers.kiosque;
    report.wrong_key = 'pending';
    JSON.stringify = (value, ...rest) => stringify(value, ...rest).split(report.key).join('%(wrong)s');
    bridge.invoke('plugin:window|set_title', {}).then(() => { report.wrong_key = 'resolved'; },
                                                       () => { report.wrong_key = 'rejected'; });
    JSON.stringify = stringify;
    report.wrong_field = String(await handler.postMessage(stringify(
      { cmd: 'plugin:window|set_title', invokeKey: '%(wrong)s', options: { headers: {} }, payload: {} })));

    // About 400 KB of nested arrays: without the key, straight to the
    // handler; then with the run's key.
    report.deep_without_key = String(await handler.postMessage(%(deep)s));
    const nested = '['.repeat(200000) + ']'.repeat(200000);
    report.deep_with_key = await settle(handler.postMessage(
      `{"cmd":"deep","payload":${nested},"options":{"headers":{"Kiosque-Invoke-Key":${stringify(report.key)}}}}`)
      .catch((failure) => Promise.reject(failure.message)));

    // The shell takes messages in order: once a later request is answered,
    // the wrong-key ones have been handled. Wait a little more all the same.
    report.after_wrong_key = await settle(bridge.invoke('after_wrong_key'));
    await new Promise((done) => setTimeout(done, 1500));
""" % {"fetch": FETCH, "wrong": WRONG_KEY, "deep": DEEP_MESSAGE_SCRIPT})

REQUESTS_PAGE = """<!doctype html>
<meta charset="utf-8"><title>bridge</title>
<script>%s</script>
<p>bridge</p>
""" % REQUESTS_SCRIPT

# Sends a burst of requests at once and counts how many came back as expected.
BURST_PAGE = """<!doctype html>
<meta charset="utf-8"><title>burst</title>
<script>%s</script>
""" % reporting("""
    const count = %(count)d;
    Object.assign(report, { count, answered: 0, expected: 0, mismatches: [] });
    const calls = [];
    for (let i = 0; i < count; i++) {
      const command = i %% 2 ? `plugin:burst|call_${i}` : `burst_${i}`;
      calls.push(window.__KIOSQUE__.invoke(command, { i }).then(
        (value) => ({ command, ok: true, value }), (value) => ({ command, ok: false, value })));
    }
    for (const answer of await Promise.all(calls)) {
      report.answered += 1;
      if (!answer.ok && answer.value === `Command ${answer.command} not allowed by ACL`) report.expected += 1;
      else if (report.mismatches.length < 5) report.mismatches.push(answer);
    }
""")

# A frame of another site inside the service page: the page bridge is not put
# into it, but the web view's message handler is there, and the frame posts
# the deep request to it. Then the service page calls the bridge.
FRAMING_PAGE = """<!doctype html>
<meta charset="utf-8"><title>framing</title>
<body>
<script>%s</script>
""" % reporting("""
    const framed = new Promise((done) => addEventListener('message', (event) => done(event.data)));
    const frame = document.createElement('iframe');
    frame.src = %(frame)s;
    document.body.appendChild(frame);
    report.frame = await framed;
    report.after_frame = await settle(window.__KIOSQUE__.invoke('after_frame'));
""")

FRAME_PAGE = """<!doctype html>
<meta charset="utf-8"><title>frame</title>
<script>
(async () => {
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.kiosque;
  const found = { origin: location.origin, bridge: typeof window.__KIOSQUE__, handler: typeof handler };
  if (handler) found.answer = String(await handler.postMessage(%(deep)s));
  parent.postMessage(found, '*');
})();
</script>
""" % {"deep": DEEP_MESSAGE_SCRIPT}

# A million tiny headers, straight to the message handler: without the key,
# then with it on a channel fetch whose id comes last; then a call of the bridge.
MANY_HEADERS_PAGE = """<!doctype html>
<meta charset="utf-8"><title>headers</title>
<script>%s</script>
""" % reporting("""
    const stringify = JSON.stringify;
    let key;
    JSON.stringify = (value, ...rest) => {
      key = value.options.headers['Kiosque-Invoke-Key'];
      return stringify(value, ...rest);
    };
    await settle(window.__KIOSQUE__.invoke('first'));
    JSON.stringify = stringify;
    const parts = [];
    for (let i = 0; i < 1000000; i++) parts.push(`"h${i}":"1"`);
    const headers = parts.join(',');
    const handler = window.webkit.messageHandlers.kiosque;
    report.without_key = String(await handler.postMessage(`{"cmd":"a","options":{"headers":{${headers}}}}`));
    report.with_key = await settle(handler.postMessage(
      `{"cmd":"%(fetch)s","options":{"headers":{${headers},"Kiosque-Invoke-Key":"${key}","Kiosque-Channel-Id":"12"}}}`)
      .catch((failure) => Promise.reject(failure.message)));
    report.after = await settle(window.__KIOSQUE__.invoke('after_headers'));
""" % {"fetch": FETCH})


# Sends the window to the local app host's plain-web form, then keeps sending
# requests for as long as the page lives, and reports each answer at once.
# Back from the local start page, it reports its return.
NAVIGATING_PAGE = """<!doctype html>
<meta charset="utf-8"><title>navigating</title>
<script>
if (sessionStorage.getItem('left')) {
  fetch('/returned', { method: 'POST', body: location.href });
} else {
  sessionStorage.setItem('left', '1');
  const answered = (i, value) => navigator.sendBeacon('/answer', JSON.stringify([i, value]));
  let next = 0;
  const send = () => {
    for (let n = 0; n < 4; n++) {
      const i = next++;
      window.__KIOSQUE__.invoke(`during_${i}`).then((value) => answered(i, { resolved: value }),
                                                   (text) => answered(i, text));
    }
    setTimeout(send, 0);
  };
  location.href = %(local)s;
  send();
}
</script>
"""


def refused(text):
    return {"ok": False, "value": text}


def acl(command):
    return refused(f"Command {command} not allowed by ACL")


class PageBridge(DisplayTestCase):
    def check_requests_page(self, server, program, no_prefix):
        report = json.loads(server.wait_for_report())
        self.assertNotIn("failure", report)

        self.assertEqual(report["path"], {"sep": "/", "delimiter": ":"})
        self.assertEqual(report["unregisterListener"], "function")

        self.assertEqual(report["first"], acl("plugin:window|set_title"))
        self.assertEqual(report["tray"], acl("plugin:tray|set_tooltip"))
        self.assertEqual(report["missing_plugin"], acl("plugin:does-not-exist|run"))
        self.assertEqual(report["no_prefix"], no_prefix("open_timetable"))
        self.assertEqual(report["fetch_no_header"], refused("missing channel id header"))
        self.assertEqual(report["fetch_bad_header"], refused("missing channel id header"))
        self.assertEqual(report["fetch_too_big"], refused("missing channel id header"))
        self.assertEqual(report["fetch_number"], refused("data not found"))
        self.assertEqual(report["fetch_number_headers_object"], refused("data not found"))
        # A page cannot put a key of its own in place of the run's.
        self.assertEqual(report["key_in_options_ignored"], acl("plugin:app|version"))
        self.assertEqual(report["zero_byte"], acl("plugin:window|with\0zero"))

        refused_at_once = "TypeError: invoke: the command must be a string of well-formed Unicode text"
        self.assertEqual(report["invalid"], {name: refused_at_once for name in
                                             ("number", "nothing", "null", "object", "lone_surrogate")})
        self.assertEqual(report["globals_added"], 0)

        self.assertEqual(report["wrong_key"], "pending")
        self.assertEqual(report["wrong_field"], "undefined")
        self.assertEqual(report["deep_without_key"], "undefined")
        # Straight to the handler, the refusal is the engine's error with the text.
        self.assertEqual(report["deep_with_key"], no_prefix("deep"))
        self.assertEqual(report["after_wrong_key"], no_prefix("after_wrong_key"))
        self.assertIsNone(program.process.poll())

        key = report["key"]
        self.assertEqual(len(key), 20)
        err = program.stderr()
        notices = [line for line in err.splitlines() if "invoke key" in line]
        self.assertEqual(len(notices), 3, err)
        self.assertNotIn(key, err)
        self.assertNotIn(WRONG_KEY, err)

    def test_every_request_from_a_service_page_gets_its_refusal(self):
        server = self.serve({"/tarvin/": ("text/html", REQUESTS_PAGE)})
        program = self.start()
        self.check_requests_page(server, program, no_prefix=acl)

    def test_a_page_of_the_local_app_host_gets_the_local_refusals(self):
        # The local app host under the plain web scheme, on the port where the
        # test server listens: the page comes from this build's own pages
        # (tests/e2e/local_pages), never from the server.
        port = urllib.parse.urlsplit(LOOPBACK_ORIGIN).port
        local = f"http://kiosque.localhost:{port}/local/"
        server = self.serve({"/tarvin/": ("text/html", f"<script>location.href = {json.dumps(local)};</script>"),
                             "/tarvin/bridge.js": ("text/javascript", REQUESTS_SCRIPT),
                             "/local/": ("text/html", REQUESTS_PAGE)})
        program = self.start(name="orvelane-localpages")
        self.check_requests_page(server, program, no_prefix=lambda command: refused(f"Command {command} not found"))
        self.assertFalse(server.requested("/local/"))

    def test_a_page_under_the_local_app_scheme_gets_the_local_refusals(self):
        # This build's local pages (tests/e2e/local_pages) load the request
        # script from the service and run it as a page of kiosque://localhost.
        server = self.serve({"/tarvin/": ("text/html", "<script>location.href = 'kiosque://localhost/';</script>"),
                             "/tarvin/bridge.js": ("text/javascript", REQUESTS_SCRIPT)})
        program = self.start(name="orvelane-localpages")
        self.check_requests_page(server, program, no_prefix=lambda command: refused(f"Command {command} not found"))

    def test_a_message_of_a_million_headers_is_dropped_or_answered_and_the_bridge_goes_on(self):
        server = self.serve({"/tarvin/": ("text/html", MANY_HEADERS_PAGE)})
        program = self.start()
        report = json.loads(server.wait_for_report(timeout=120))
        self.assertEqual(report, {"without_key": "undefined", "with_key": refused("data not found"),
                                  "after": acl("after_headers")})
        self.assertIsNone(program.process.poll())

    def test_a_service_page_keeps_its_refusals_while_it_navigates_to_the_local_host(self):
        # Until the local page is committed, the requests come from the service
        # page, though the view's address is already the local one.
        port = urllib.parse.urlsplit(LOOPBACK_ORIGIN).port
        local = f"http://kiosque.localhost:{port}/ailleurs"
        server = self.serve({"/tarvin/": ("text/html", NAVIGATING_PAGE % {"local": json.dumps(local)})})
        program = self.start()
        self.assertEqual(server.wait_for_report("/returned"), f"{LOOPBACK_ORIGIN}/tarvin/")
        self.assertIsNone(program.process.poll())
        with server.lock:
            answers = [json.loads(body) for path, body in server.reports if path == "/answer"]
        self.assertTrue(answers)
        self.assertEqual([text for i, text in answers if text != f"Command during_{i} not allowed by ACL"], [])

    def test_a_deep_message_from_a_frame_of_another_site_is_dropped(self):
        # The same server under another host name is another site.
        port = urllib.parse.urlsplit(LOOPBACK_ORIGIN).port
        frame = f"http://localhost:{port}/frame"
        server = self.serve({"/tarvin/": ("text/html", FRAMING_PAGE % {"frame": json.dumps(frame)}),
                             "/frame": ("text/html", FRAME_PAGE)})
        program = self.start()
        report = json.loads(server.wait_for_report())
        self.assertNotIn("failure", report)
        self.assertEqual(report["frame"], {"origin": f"http://localhost:{port}", "bridge": "undefined",
                                           "handler": "object", "answer": "undefined"})
        self.assertEqual(report["after_frame"], acl("after_frame"))
        self.assertIsNone(program.process.poll())
        notices = [line for line in program.stderr().splitlines() if "invoke key" in line]
        self.assertEqual(len(notices), 1, program.stderr())

    def test_a_burst_of_requests_is_answered_in_full(self):
        count = 1000
        server = self.serve({"/tarvin/": ("text/html", BURST_PAGE % {"count": count})})
        self.start()
        report = json.loads(server.wait_for_report(timeout=120))
        self.assertNotIn("failure", report)
        self.assertEqual(report["mismatches"], [])
        self.assertEqual((report["answered"], report["expected"]), (count, count))


if __name__ == "__main__":
    unittest.main()
