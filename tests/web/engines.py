"""The browser engines the page is tested in, each behind the same small interface.

A case is written once against `Browser` and run in every engine of `ENGINES`:
- chromium: Debian's Chromium, headless, through chromedriver (Selenium);
- firefox: Firefox ESR, headless, through its own WebDriver BiDi over a websocket (Debian has no
  geckodriver);
- webkit: WebKitGTK's MiniBrowser through WebKitWebDriver (Selenium), on a virtual X display of
  its own (Xvfb), since WebKitGTK has no headless mode.

Scripts are function bodies, as WebDriver's: they read their arguments from `arguments` and
`return` a value, or a promise, which is waited for.
"""
import asyncio
import base64
import json
import os
import re
import subprocess
import time

from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.remote.command import Command


class ScriptFailed(Exception):
    """A script did not run to its end: it threw, or the page was being replaced."""


class Browser:
    """One browser with one page, as the tests drive it. An engine is made as ENGINE(work,
    touch_screen): its files go in the folder work; touch_screen says the session will play a
    phone's page (an engine that must know it at its start is told so there)."""

    name = ""

    def open(self, url):
        """Loads url and waits for its load event."""
        raise NotImplementedError

    def js(self, body, *args):
        raise NotImplementedError

    def click(self, element_id):
        """A real mouse click in the middle of the element."""
        raise NotImplementedError

    def keys(self, keys, down):
        """Presses (or lets go of) the keys, given as WebDriver key values, in order."""
        raise NotImplementedError

    # Tabs, each named by a handle; the tests drive one at a time.
    def tab(self):
        """The handle of the tab driven now."""
        raise NotImplementedError

    def new_tab(self):
        """Opens a tab in front and drives it from now on; its handle."""
        raise NotImplementedError

    def to_tab(self, handle):
        """Brings that tab to the front and drives it."""
        raise NotImplementedError

    def close_tab(self):
        """Closes the tab driven now; another is then driven with to_tab."""
        raise NotImplementedError

    def key(self, key):
        """Presses and lets go of one key."""
        self.keys([key], down=True)
        self.keys([key], down=False)

    def reload(self):
        """Loads the page again and waits for its load event."""
        raise NotImplementedError

    # A page inside a frame of another page (a game host's): scripts, clicks and keys go to the
    # frame's document from into_frame on, to the page around it again after out_of_frame.
    def into_frame(self, element_id):
        """Drives the document of the page's iframe of that id."""
        raise NotImplementedError

    def out_of_frame(self):
        """Drives the top-level page again."""
        raise NotImplementedError

    # Fingers on a touch screen, each a touch pointer of its own, pressed until lifted.
    def touch(self, finger, point):
        self.touch_at({finger: point})

    def touch_at(self, points):
        """Puts fingers down at once, {finger: point}: one moment for all of them."""
        self.pointers({f: [move_to(p), {"type": "pointerDown", "button": 0}] for f, p in points.items()})

    def move(self, finger, point):
        self.pointers({finger: [move_to(point)]})

    def lift(self, finger):
        self.pointers({finger: [{"type": "pointerUp", "button": 0}]})

    def tap(self, point):
        self.touch(9, point)
        self.lift(9)

    def pointers(self, fingers):
        """Runs each finger's WebDriver pointer actions, {finger: actions}, side by side; what
        they leave pressed stays pressed."""
        raise NotImplementedError

    # How many fingers the engine can hold down at once.
    touch_points = 10

    def hide(self):
        """Hides the page from the player (another tab in front, or the window minimised), and
        returns once the page knows."""
        raise NotImplementedError

    def show(self):
        """Shows the hidden page again, and returns once the page knows."""
        raise NotImplementedError

    def viewport(self, width, height):
        """Sets the page's viewport to width x height CSS pixels."""
        raise NotImplementedError

    def phone(self, width, height):
        """Makes the page a phone's of width x height CSS pixels, as far as the engine can: three
        device pixels to a CSS pixel (the `device_pixels` it gets) and a touch screen (`touch_screen`)."""
        raise NotImplementedError

    def desktop(self):
        """Back to a desktop's window of 1280 x 800, one device pixel to a CSS pixel."""
        self.viewport(1280, 800)

    device_pixels = 1
    touch_screen = False
    # Whether a page's request for full screen can be granted in the engine as driven here.
    full_screen = True

    def offline(self, off):
        """Cuts the page off the network (True) or connects it again; False where the engine
        cannot."""
        return False

    def installability_errors(self):
        """What the browser finds missing to install the page as an app; None where it cannot tell."""
        return None

    def screenshot_data(self):
        """A PNG of the viewport in device pixels, base64-encoded."""
        raise NotImplementedError

    def screenshot(self, path):
        with open(path, "wb") as f:
            f.write(base64.b64decode(self.screenshot_data()))

    def quit(self):
        raise NotImplementedError

    def shown(self, element_id):
        return self.js("const e = document.getElementById(arguments[0]);"
                       "return !!e && e.getClientRects().length > 0", element_id)

    def crashed(self):
        """What the browser said of a page process that died, or None while none has."""
        return None

    def wait_for(self, body, timeout, what, *args):
        """The script's first true value, asked every 50 ms; TimeoutError after timeout seconds.
        A page whose process died ends the wait at once, saying so, rather than at its timeout."""
        deadline = time.monotonic() + timeout
        asked = 0
        while time.monotonic() < deadline:
            try:
                value = self.js(body, *args)
            except ScriptFailed:  # the page is being replaced
                value = None
            if value:
                return value
            asked += 1
            if asked % 20 == 0:
                said = self.crashed()
                if said:
                    raise RuntimeError("waiting for %s, the page's process died: %s" % (what, said))
            time.sleep(0.05)
        raise TimeoutError("timed out waiting for " + what)


class SeleniumBrowser(Browser):
    """A browser behind a classic WebDriver (chromedriver, WebKitWebDriver)."""

    def __init__(self, driver):
        self.driver = driver
        driver.set_script_timeout(120)

    def open(self, url):
        self.driver.get(url)

    def js(self, body, *args):
        try:
            return self.driver.execute_script(body, *args)
        except WebDriverException as error:
            raise ScriptFailed(error.msg) from error

    def click(self, element_id):
        self.driver.find_element(By.ID, element_id).click()

    def keys(self, keys, down):
        chain = ActionChains(self.driver)
        for key in keys:
            if down:
                chain.key_down(key)
            else:
                chain.key_up(key)
        chain.perform()

    def tab(self):
        return self.driver.current_window_handle

    def new_tab(self):
        self.driver.switch_to.new_window("tab")
        return self.driver.current_window_handle

    def to_tab(self, handle):
        self.driver.switch_to.window(handle)

    def close_tab(self):
        self.driver.close()

    def reload(self):
        self.driver.refresh()

    def into_frame(self, element_id):
        self.driver.switch_to.frame(self.driver.find_element(By.ID, element_id))

    def out_of_frame(self):
        self.driver.switch_to.default_content()

    def pointers(self, fingers):
        sources = [finger_source(f, a) for f, a in fingers.items()]
        try:
            self.driver.execute(Command.W3C_ACTIONS, {"actions": sources})
        except WebDriverException as error:
            # A driver's own failures can come with no message: name the error's kind, what was
            # asked and where the page stood, so that one failure in a long run says enough.
            try:
                state = self.js("return [innerWidth, innerHeight, document.visibilityState,"
                                " document.readyState, window.velmorine && velmorine.frame]")
            except (ScriptFailed, WebDriverException) as unread:
                state = "unknown (%s)" % unread
            raise WebDriverException("%s (%r) performing %s; the page (width, height, visibility,"
                                     " readiness, frame): %s" % (type(error).__name__, error.msg, sources,
                                                                 state)) from error

    def hide(self):
        self.shown_handle = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")

    def show(self):
        self.driver.close()
        self.driver.switch_to.window(self.shown_handle)

    def screenshot_data(self):
        return self.driver.get_screenshot_as_base64()

    def quit(self):
        self.driver.quit()


CHROMIUM_FLAGS = [
    "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--window-size=1280,800", "--hide-scrollbars", "--force-device-scale-factor=1",
]


class Chromium(SeleniumBrowser):
    """Chromium, with its DevTools protocol for what WebDriver cannot drive: a phone's screen and
    touch, the network, the installability check."""

    name = "chromium"

    def __init__(self, work, touch_screen=False):  # touched by the DevTools protocol, as asked
        from selenium.webdriver.chrome.service import Service
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in CHROMIUM_FLAGS + ["--user-data-dir=" + os.path.join(work, "chromium")]:
            options.add_argument(flag)
        super().__init__(webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options))
        self.fingers = {}

    def cdp(self, command, **params):
        return self.driver.execute_cdp_cmd(command, params)

    def viewport(self, width, height):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                 mobile=False)

    def phone(self, width, height):
        self.cdp("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=3,
                 mobile=True)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
        self.device_pixels, self.touch_screen = 3, True

    def desktop(self):
        self.viewport(1280, 800)
        self.cdp("Emulation.setTouchEmulationEnabled", enabled=False)
        self.device_pixels, self.touch_screen = 1, False

    # chromedriver forgets a finger between two calls (one put down in one call cannot move or
    # lift in the next): fingers go through the DevTools protocol, which Chromium turns into real
    # touch and pointer events. Every event names all fingers down; Chromium ends those left out.
    def _send(self, kind):
        points = [{"x": x, "y": y, "id": i} for i, (x, y) in sorted(self.fingers.items())]
        self.cdp("Input.dispatchTouchEvent", type=kind, touchPoints=points)

    def touch_at(self, points):
        self.fingers.update(points)
        self._send("touchStart")

    def move(self, finger, point):
        self.fingers[finger] = point
        self._send("touchMove")

    def lift(self, finger):
        del self.fingers[finger]
        self._send("touchMove" if self.fingers else "touchEnd")

    def offline(self, off):
        self.cdp("Network.enable")
        self.cdp("Network.emulateNetworkConditions", offline=off, latency=0, downloadThroughput=-1,
                 uploadThroughput=-1)
        return True

    def installability_errors(self):
        return self.cdp("Page.getInstallabilityErrors")["installabilityErrors"]

    def screenshot_data(self):
        return self.cdp("Page.captureScreenshot", format="png")["data"]


class WebKit(SeleniumBrowser):
    """WebKitGTK's MiniBrowser: no device pixels but its display's, no touch screen, and its driver
    turns a touch pointer into the mouse (one finger at a time)."""

    name = "webkit"
    touch_points = 1
    MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"

    def __init__(self, work, touch_screen=False):  # it has none to offer
        from selenium.webdriver.webkitgtk.options import Options
        from selenium.webdriver.webkitgtk.service import Service
        self.display = start_xvfb()
        self.service = None
        try:
            env = dict(os.environ, DISPLAY=":%d" % self.display[1])
            # Its own cache and storage, not the user's.
            env["XDG_DATA_HOME"] = env["XDG_CACHE_HOME"] = os.path.join(work, "webkit")
            # Painted by Skia on the CPU, not through GL: on Xvfb's software GL, WebKit 2.50's web
            # process now and then dies at a bounds check in Skia's GPU resource cache (a trap,
            # "invalid opcode", in its purgeable queue's removal), mid-game, whatever the page does.
            # The page's canvases are drawn on the CPU too (below): with the layers alone on the
            # CPU, a drawing canvas still went through that cache hundreds of times a second.
            env["WEBKIT_SKIA_ENABLE_CPU_RENDERING"] = "1"
            self.driver_log = os.path.join(work, "webkit-driver.log")
            self.service = Service("/usr/bin/WebKitWebDriver", env=env, log_path=self.driver_log)
            self.service.start()
            options = Options()
            options.binary_location = self.MINIBROWSER
            options.add_argument("--automation")
            options.add_argument("--enable-2d-canvas-acceleration=false")
            driver = webdriver.Remote(command_executor=self.service.service_url, options=options)
            driver.set_window_size(1280, 800)
            super().__init__(driver)
        except BaseException:
            self.stop_processes()
            raise

    def crashed(self):
        # MiniBrowser says so on its standard error, which its driver writes to the log.
        try:
            with open(self.driver_log, errors="replace") as log:
                for line in log:
                    if "WebProcess CRASHED" in line:
                        return line.strip()
        except OSError:
            pass
        return None

    def viewport(self, width, height):
        inner = self.fit_viewport(width, height)
        if inner != [width, height]:
            raise RuntimeError("WebKit's viewport stays %s, not %d x %d" % (inner, width, height))

    def fit_viewport(self, width, height):
        """Brings the viewport as near width x height as the window goes; its size then."""
        # The window's size includes its toolbar, and the page learns of a new size a little
        # later: grow the window by what the viewport lacks until the two agree, or until the
        # window will go no further (its toolbar keeps it some 450 pixels wide at least).
        size, inner = (width, height), None
        for _ in range(5):
            self.driver.set_window_size(*size)
            try:
                self.wait_for("return innerWidth === %d && innerHeight === %d" % (width, height), 2,
                              "the viewport")
                return [width, height]
            except TimeoutError:
                last, inner = inner, self.js("return [innerWidth, innerHeight]")
                if inner == last:
                    break
                outer = self.driver.get_window_size()
                size = (outer["width"] + width - inner[0], outer["height"] + height - inner[1])
        return inner

    def phone(self, width, height):
        self.fit_viewport(width, height)

    # A new tab in MiniBrowser leaves the first one visible; a minimised window hides it. The
    # page learns of either a little later: a page shown again before it saw itself hidden
    # would never know it was.
    def hide(self):
        self.driver.minimize_window()
        self.wait_for("return document.hidden", 10, "the page hidden")

    def show(self):
        self.driver.maximize_window()
        self.wait_for("return !document.hidden", 10, "the page shown again")

    def stop_processes(self):
        if self.service is not None:
            self.service.stop()
        self.display[0].terminate()
        self.display[0].wait()

    def quit(self):
        try:
            super().quit()
        finally:
            self.stop_processes()


def show_logs(work):
    """Prints the end of each browser's and driver's log in work: what a failed driver call or a
    browser that went away left there, before the folder is removed."""
    for name in sorted(os.listdir(work)):
        if name.endswith(".log"):
            with open(os.path.join(work, name), errors="replace") as log:
                tail = log.read()[-3000:]
            if tail.strip():
                print("---- the end of %s ----\n%s" % (name, tail), flush=True)


def start_xvfb():
    """A virtual X display on a free number: (the server's process, the number)."""
    read_end, write_end = os.pipe()
    # -noreset: the server would otherwise start afresh whenever its last client left, and a
    # client connecting just then would fail.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1920x1080x24",
                               "-nolisten", "tcp", "-noreset"], pass_fds=[write_end],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as told:
        number = told.readline().strip()
    if not number:
        server.wait()
        raise RuntimeError("Xvfb did not start (exit status %s)" % server.returncode)
    return server, int(number)


def start_sound_server(folder):
    """A PulseAudio server of our own that plays into a null sink: (its process, its address)."""
    os.makedirs(folder)
    socket = os.path.join(folder, "socket")
    env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder, XDG_CONFIG_HOME=folder)
    with open(os.path.join(folder, "pulseaudio.log"), "w") as log:
        server = subprocess.Popen(
            ["pulseaudio", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1", "-n",
             "--disable-shm=yes", "--load=module-null-sink",
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket],
            env=env, stdout=log, stderr=subprocess.STDOUT)
    deadline = time.monotonic() + 30
    while not os.path.exists(socket):
        if server.poll() is not None or time.monotonic() > deadline:
            server.kill()
            server.wait()
            raise RuntimeError("PulseAudio did not start:\n" + open(log.name).read()[-2000:])
        time.sleep(0.05)
    return server, "unix:" + socket


def move_to(point):
    return {"type": "pointerMove", "x": round(point[0]), "y": round(point[1]), "duration": 0}


def finger_source(finger, actions):
    """One finger as a WebDriver input source: a touch pointer."""
    return {"type": "pointer", "id": "finger%d" % finger, "parameters": {"pointerType": "touch"},
            "actions": actions}


def local_value(value):
    """A Python value as a WebDriver BiDi argument."""
    if value is None:
        return {"type": "null"}
    if isinstance(value, bool):
        return {"type": "boolean", "value": value}
    if isinstance(value, (int, float)):
        return {"type": "number", "value": value}
    if isinstance(value, str):
        return {"type": "string", "value": value}
    if isinstance(value, (list, tuple)):
        return {"type": "array", "value": [local_value(v) for v in value]}
    raise TypeError("no script argument for %r" % (value,))


def python_value(remote):
    """A WebDriver BiDi result as the Python value Selenium would give for it."""
    kind, value = remote["type"], remote.get("value")
    if kind in ("array", "set"):
        return [python_value(v) for v in value]
    if kind in ("object", "map"):
        return {k if isinstance(k, str) else python_value(k): python_value(v) for k, v in value}
    if kind in ("undefined", "null"):
        return None
    if kind in ("string", "boolean", "number"):
        return value
    return remote  # nodes and the like stay references


class Firefox(Browser):
    """Firefox ESR through the WebDriver BiDi it serves itself: a phone's device pixels and the
    network it can emulate, a touch screen only from its start (touch_screen)."""

    name = "firefox"
    CALL_TIMEOUT = 180
    # Headless, its pages never have the focus, and it denies them full screen for it, the
    # top-level page's too ("Fullscreen request denied", the click's user activation or not).
    full_screen = False

    def __init__(self, work, touch_screen=False):
        profile = os.path.join(work, "firefox")
        os.makedirs(profile)
        # Firefox emulates no touch screen over WebDriver BiDi, and counts its touch points from
        # a setting read at its start: a phone's session says so then.
        self.touch_screen = touch_screen
        if touch_screen:
            with open(os.path.join(profile, "user.js"), "w") as prefs:
                prefs.write('user_pref("dom.maxtouchpoints.testing.value", 5);\n')
        self.log_path = os.path.join(work, "firefox.log")
        self.log = open(self.log_path, "w")
        self.loop = asyncio.new_event_loop()
        self.socket = None
        self.next_id = 0
        self.process = None
        # Firefox on Linux sounds only through a sound server; with no sound card here, its
        # AudioContext would never run. Chromium and WebKitGTK fall back to silent outputs.
        self.sound, pulse = start_sound_server(os.path.join(work, "pulse"))
        try:
            self.process = subprocess.Popen(
                ["firefox-esr", "--headless", "--no-remote", "--profile", profile,
                 "--remote-debugging-port", "0", "--window-size=1280,800", "about:blank"],
                stdout=self.log, stderr=subprocess.STDOUT, env=dict(os.environ, PULSE_SERVER=pulse))
            address = self.wait_for_address(60)
            import websockets

            async def connect():  # made inside the loop, which it then belongs to
                return await websockets.connect(address + "/session", max_size=None)

            self.socket = self.loop.run_until_complete(connect())
            session = self.call("session.new", capabilities={})
            self.version = session.get("capabilities", {}).get("browserVersion", "?")
            self.network_emulation = True
            self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]
        except BaseException:
            if self.process is not None:
                self.process.terminate()
            self.stop_process()
            raise

    def wait_for_address(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with open(self.log_path) as log:
                found = re.search(r"WebDriver BiDi listening on (ws://\S+)", log.read())
            if found:
                return found.group(1)
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        raise RuntimeError("Firefox did not offer WebDriver BiDi:\n" + open(self.log_path).read()[-2000:])

    def call(self, method, **params):
        """One command and its result; events are not subscribed to, so none come between."""
        self.next_id += 1
        ask = {"id": self.next_id, "method": method, "params": params}

        async def exchange():
            await self.socket.send(json.dumps(ask))
            while True:
                answer = json.loads(await self.socket.recv())
                if answer.get("id") == ask["id"]:
                    return answer

        answer = self.loop.run_until_complete(asyncio.wait_for(exchange(), self.CALL_TIMEOUT))
        if answer["type"] == "error":
            raise ScriptFailed("%s: %s: %s" % (method, answer["error"], answer.get("message", "")))
        return answer["result"]

    def open(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def js(self, body, *args):
        result = self.call("script.callFunction", functionDeclaration="function() {\n%s\n}" % body,
                           arguments=[local_value(a) for a in args], awaitPromise=True,
                           target={"context": self.context}, resultOwnership="none")
        if result["type"] == "exception":
            raise ScriptFailed(result["exceptionDetails"]["text"])
        return python_value(result["result"])

    def click(self, element_id):
        element = self.js("return document.getElementById(arguments[0])", element_id)
        if not isinstance(element, dict) or "sharedId" not in element:
            raise ScriptFailed("no element #" + element_id)
        self.call("input.performActions", context=self.context, actions=[{
            "type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
            "actions": [
                {"type": "pointerMove", "x": 0, "y": 0,
                 "origin": {"type": "element", "element": {"sharedId": element["sharedId"]}}},
                {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}])

    def keys(self, keys, down):
        kind = "keyDown" if down else "keyUp"
        self.call("input.performActions", context=self.context, actions=[{
            "type": "key", "id": "keyboard", "actions": [{"type": kind, "value": k} for k in keys]}])

    def tab(self):
        return self.context

    def new_tab(self):
        self.to_tab(self.call("browsingContext.create", type="tab")["context"])
        return self.context

    def to_tab(self, handle):
        self.context = handle
        self.call("browsingContext.activate", context=handle)

    def close_tab(self):
        self.call("browsingContext.close", context=self.context)

    def reload(self):
        self.call("browsingContext.reload", context=self.context, wait="complete")

    # A frame is a browsing context of its own, which scripts and actions name; the top-level
    # one stays the tab's handle.
    top_context = None

    def into_frame(self, element_id):
        frame = self.js("return document.getElementById(arguments[0]).contentWindow", element_id)
        if not isinstance(frame, dict) or frame.get("type") != "window":
            raise ScriptFailed("no frame #%s: %r" % (element_id, frame))
        self.top_context, self.context = self.context, frame["value"]["context"]

    def out_of_frame(self):
        if self.top_context is not None:
            self.context, self.top_context = self.top_context, None

    def pointers(self, fingers):
        self.call("input.performActions", context=self.context,
                  actions=[finger_source(f, a) for f, a in fingers.items()])

    def hide(self):
        self.other_tab = self.call("browsingContext.create", type="tab")["context"]
        self.call("browsingContext.activate", context=self.other_tab)
        self.wait_for("return document.hidden", 10, "the page hidden")

    def show(self):
        self.call("browsingContext.close", context=self.other_tab)
        self.call("browsingContext.activate", context=self.context)
        self.wait_for("return !document.hidden", 10, "the page shown again")

    def viewport(self, width, height, device_pixels=1):
        self.call("browsingContext.setViewport", context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=device_pixels)
        self.device_pixels = device_pixels

    def phone(self, width, height):
        self.viewport(width, height, 3)

    def offline(self, off):
        # emulation.setNetworkConditions came after Firefox ESR 140 (Debian 12's main archive has
        # 140, its security archive newer): asked and refused, the server alone stops.
        if not self.network_emulation:
            return False
        try:
            self.call("emulation.setNetworkConditions", contexts=[self.context],
                      networkConditions={"type": "offline"} if off else None)
        except ScriptFailed as refused:
            if "unknown command" not in str(refused):
                raise
            self.network_emulation = False
            print("  firefox %s has no emulation.setNetworkConditions" % self.version, flush=True)
            return False
        return True

    def screenshot_data(self):
        return self.call("browsingContext.captureScreenshot", context=self.context)["data"]

    def stop_process(self):
        for process in (self.process, self.sound):
            if process is None:
                continue
            if process is self.sound:
                process.terminate()
            try:
                process.wait(30)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if self.socket is not None:
            try:
                self.loop.run_until_complete(self.socket.close())
            except Exception:  # the browser closed it first
                pass
        self.loop.close()
        self.log.close()

    def quit(self):
        try:
            self.call("browser.close")
        except Exception:  # already gone: the process is reaped below all the same
            self.process.terminate()
        self.stop_process()


ENGINES = {engine.name: engine for engine in (Chromium, Firefox, WebKit)}
