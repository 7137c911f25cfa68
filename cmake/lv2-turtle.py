#!/usr/bin/env python3
"""Puts the LV2 bundle's Turtle the way LV2 hosts and validators read it.

    lv2-turtle.py BUNDLE

In dsp.ttl the framework's Turtle writer leaves three things about the parameters a host reads wrongly:
- choice values (lv2:scalePoint) are written normalised to 0..1, while the plugin takes and reports every value in
  the parameter's own units (lv2:minimum..lv2:maximum): a host that picks "band-pass" by its scale point would set
  1.0, which the plugin reads as the second choice. Each value is written in the parameter's units instead.
- every parameter claims float values, and whole numbers come out as integer literals.
- lv2:portProperty on an lv2:Parameter: a parameter is no port, and validators reject it. What the properties said
  goes into the parameter's value type instead: a switch (lv2:toggled) takes atom:Bool, a choice or a stepped
  number (lv2:enumeration) atom:Int, anything else atom:Float; the literals follow the type.
And a few statements the LV2 specifications do not allow:
- the plugin carries a maintainer and a release (DOAP's) without being a doap:Project; it is one, under the GPL.
- ui.ttl lists ui:noUserResize as extension data (it is a feature, and Tembra's window can be resized) and
  opts:interface as a feature (it is extension data, and listed as such already).
- the bundle's preset stores the framework's program property, which nothing declares (manifest.ttl).

Runs after every build of the bundle, right after the framework has written the Turtle; running it twice changes
nothing.
"""

import os
import re
import sys

NUMBER = r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?"


def float_literal(value):
    if value == int(value) and abs(value) < 1e15:
        return "%d.0" % int(value)
    return repr(value)


def int_literal(value):
    return "%d" % int(round(value))


def value_type(block):
    properties = re.search(r"lv2:portProperty ([^;]*);", block)
    if re.search(r"rdfs:range atom:Bool", block) or (properties and "lv2:toggled" in properties.group(1)):
        return "Bool"
    if re.search(r"rdfs:range atom:Int", block) or (properties and "lv2:enumeration" in properties.group(1)):
        return "Int"
    return "Float"


def fix_parameter(block):
    if "a lv2:Parameter" not in block:
        return block
    kind = value_type(block)
    literal = float_literal if kind == "Float" else int_literal
    low = re.search(r"lv2:minimum (%s)" % NUMBER, block)
    high = re.search(r"lv2:maximum (%s)" % NUMBER, block)

    block = re.sub(r"rdfs:range atom:\w+", "rdfs:range atom:" + kind, block)
    block = re.sub(r"(lv2:(?:default|minimum|maximum)) (%s)" % NUMBER,
                   lambda m: "%s %s" % (m.group(1), literal(float(m.group(2)))), block)
    block = re.sub(r"\n\tlv2:portProperty [^;]*;", "", block)

    values = [float(v) for v in re.findall(r"rdf:value (%s)" % NUMBER, block)]
    if low and high and values:
        # The framework writes point i of n at i / (n - 1), rounded to six digits: each is worked out again in the
        # parameter's units. Once that is done a range wider than 0..1 shows, and nothing more is changed.
        start, end = float(low.group(1)), float(high.group(1))
        normalised = all(0.0 <= v <= 1.0 for v in values)
        steps = max(1, len(values) - 1)
        points = iter(range(len(values)))
        block = re.sub(r"rdf:value (%s)" % NUMBER,
                       lambda m: "rdf:value %s" % literal(
                           start + next(points) * (end - start) / steps if normalised else float(m.group(1))),
                       block)
    return block


PLUGIN_IS_A = "\ta lv2:InstrumentPlugin ;\n"
LICENSE = "<http://usefulinc.com/doap/licenses/gpl>"


def fix_dsp(turtle):
    # Statements end with " .\n\n"; parameters are statements of their own.
    statements = re.split(r"(?<=\.)\n\n", turtle)
    turtle = "\n\n".join(fix_parameter(statement) for statement in statements)
    if PLUGIN_IS_A in turtle:
        turtle = turtle.replace(PLUGIN_IS_A, "\ta lv2:InstrumentPlugin , doap:Project ;\n\tdoap:license %s ;\n" % LICENSE)
    return turtle


def fix_ui(turtle):
    turtle = re.sub(r"(lv2:extensionData[^;]*?)\n\t\tui:noUserResize ,", r"\1", turtle)
    return re.sub(r"(lv2:optionalFeature[^;]*?)\n\t\topts:interface ,", r"\1", turtle)


def fix_manifest(turtle):
    program = re.search(r"<([^>]*:Program)>", turtle)
    if program is None or ("<%s>\n\ta rdf:Property" % program.group(1)) in turtle:
        return turtle
    if "@prefix rdf:" not in turtle:
        turtle = "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n" + turtle
    return turtle.rstrip("\n") + ("\n\n<%s>\n\ta rdf:Property ;\n\trdfs:label \"Program\" .\n" % program.group(1))


def main():
    if len(sys.argv) != 2:
        print(__doc__.splitlines()[2].strip(), file=sys.stderr)
        return 2
    for name, fix in (("dsp.ttl", fix_dsp), ("ui.ttl", fix_ui), ("manifest.ttl", fix_manifest)):
        path = os.path.join(sys.argv[1], name)
        if not os.path.isfile(path):
            continue
        with open(path) as handle:
            turtle = handle.read()
        fixed = fix(turtle)
        if fixed != turtle:
            with open(path, "w") as handle:
                handle.write(fixed)
    return 0


if __name__ == "__main__":
    sys.exit(main())
