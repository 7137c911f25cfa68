"""Gives the virtual display a screen refresh rate. Xvfb's one mode reports none, and the framework then redraws
windows at a fallback 100 Hz; a real display reports its rate (usually 60 Hz), which the framework follows. Speaks
RandR through the X libraries the app itself loads, so no extra tool is needed."""

import ctypes


class _ModeInfo(ctypes.Structure):
    _fields_ = [("id", ctypes.c_ulong), ("width", ctypes.c_uint), ("height", ctypes.c_uint),
                ("dotClock", ctypes.c_ulong), ("hSyncStart", ctypes.c_uint), ("hSyncEnd", ctypes.c_uint),
                ("hTotal", ctypes.c_uint), ("hSkew", ctypes.c_uint), ("vSyncStart", ctypes.c_uint),
                ("vSyncEnd", ctypes.c_uint), ("vTotal", ctypes.c_uint), ("name", ctypes.c_char_p),
                ("nameLength", ctypes.c_uint), ("modeFlags", ctypes.c_ulong)]


class _ScreenResources(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("configTimestamp", ctypes.c_ulong), ("ncrtc", ctypes.c_int),
                ("crtcs", ctypes.POINTER(ctypes.c_ulong)), ("noutput", ctypes.c_int),
                ("outputs", ctypes.POINTER(ctypes.c_ulong)), ("nmode", ctypes.c_int),
                ("modes", ctypes.POINTER(_ModeInfo))]


class _CrtcInfo(ctypes.Structure):
    _fields_ = [("timestamp", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("width", ctypes.c_uint), ("height", ctypes.c_uint), ("mode", ctypes.c_ulong),
                ("rotation", ctypes.c_ushort), ("noutput", ctypes.c_int),
                ("outputs", ctypes.POINTER(ctypes.c_ulong)), ("rotations", ctypes.c_ushort),
                ("npossible", ctypes.c_int), ("possible", ctypes.POINTER(ctypes.c_ulong))]


def _libraries():
    x11 = ctypes.CDLL("libX11.so.6")
    xrandr = ctypes.CDLL("libXrandr.so.2")
    display, window, resources = ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_ScreenResources)
    x11.XOpenDisplay.restype = display
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = window
    x11.XDefaultRootWindow.argtypes = [display]
    x11.XCloseDisplay.argtypes = [display]
    xrandr.XRRGetScreenResources.restype = resources
    xrandr.XRRGetScreenResources.argtypes = [display, window]
    xrandr.XRRFreeScreenResources.argtypes = [resources]
    xrandr.XRRGetCrtcInfo.restype = ctypes.POINTER(_CrtcInfo)
    xrandr.XRRGetCrtcInfo.argtypes = [display, resources, ctypes.c_ulong]
    xrandr.XRRFreeCrtcInfo.argtypes = [ctypes.POINTER(_CrtcInfo)]
    xrandr.XRRCreateMode.restype = ctypes.c_ulong
    xrandr.XRRCreateMode.argtypes = [display, window, ctypes.POINTER(_ModeInfo)]
    xrandr.XRRAddOutputMode.argtypes = [display, ctypes.c_ulong, ctypes.c_ulong]
    xrandr.XRRSetCrtcConfig.argtypes = [display, resources, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                        ctypes.c_int, ctypes.c_ulong, ctypes.c_ushort,
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
    return x11, xrandr


def set_refresh_rate(display_name, hertz):
    """Switches the display's first screen to a mode of its current size that refreshes at `hertz`. Raises
    RuntimeError when the server refuses."""
    x11, xrandr = _libraries()
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open display " + display_name)
    try:
        root = x11.XDefaultRootWindow(display)
        resources = xrandr.XRRGetScreenResources(display, root)
        try:
            screen = resources.contents
            if screen.ncrtc < 1 or screen.noutput < 1:
                raise RuntimeError("the display has no screen to set a mode on")
            crtc = xrandr.XRRGetCrtcInfo(display, resources, screen.crtcs[0])
            width, height = crtc.contents.width, crtc.contents.height
            xrandr.XRRFreeCrtcInfo(crtc)
            # One pixel clock per pixel with no blanking: the refresh rate is clock / (width × height).
            name = b"%dx%d@%g" % (width, height, hertz)
            mode_info = _ModeInfo(width=width, height=height, dotClock=int(round(width * height * hertz)),
                                  hSyncStart=width, hSyncEnd=width, hTotal=width,
                                  vSyncStart=height, vSyncEnd=height, vTotal=height,
                                  name=name, nameLength=len(name))
            mode = xrandr.XRRCreateMode(display, root, ctypes.byref(mode_info))
            xrandr.XRRAddOutputMode(display, screen.outputs[0], mode)
            outputs = (ctypes.c_ulong * 1)(screen.outputs[0])
            rotate_0 = 1
            if xrandr.XRRSetCrtcConfig(display, resources, screen.crtcs[0], 0, 0, 0, mode, rotate_0, outputs, 1):
                raise RuntimeError("the display refused a %g Hz mode" % hertz)
        finally:
            xrandr.XRRFreeScreenResources(resources)
    finally:
        x11.XCloseDisplay(display)
