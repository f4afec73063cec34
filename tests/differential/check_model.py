#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Checks the model against hand-derived run texts, so that a fault in the
model cannot quietly make the random comparison agree with a faulty engine.

    check_model.py PROGRAMS_DIR EXPECTED_DIR

Each case names a compiled program, its expected output file (or load
messages) and the run options.
"""

import os
import re
import sys

# Running the tests leaves nothing behind in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import reference  # noqa: E402

CASES = [
    # program, expectation, options
    ("identity.vrk", "identity_debug.lco", ["--debug"]),
    ("identity.vrk", "identity_debug_applicative.lco", ["--debug", "--applicative"]),
    ("identity.vrk", "identity_steps1.lco", ["--max-steps", "1"]),
    ("identity.vrk", "identity_applicative_steps2.lco", ["--applicative", "--max-steps", "2", "--max-objects", "5"]),
    ("inner_redex.vrk", "inner_redex_normal.lco", []),
    ("inner_redex.vrk", "inner_redex_debug_normal.lco", ["--debug"]),
    ("inner_redex.vrk", "inner_redex_debug_applicative.lco", ["--debug", "--applicative"]),
    ("shadow.vrk", "shadow_debug.lco", ["--debug"]),
    ("second_pass.vrk", "second_pass.lco", []),
    ("memo.vrk", "memo_normal.lco", []),
    ("memo.vrk", "memo_applicative.lco", ["--applicative"]),
    ("subst_value.vrk", "subst_value_debug.lco", ["--debug"]),
    ("subst_value.vrk", "subst_value_low.lco", ["--retranslation", "low"]),
    ("kiz.vrk", "kiz_debug.lco", ["--debug"]),
    ("kiz.vrk", "kiz_steps0.lco", ["--max-steps", "0"]),
    ("kiz.vrk", "kiz_steps2.lco", ["--max-steps", "2"]),
    ("kiz.vrk", "kiz_steps5.lco", ["--max-steps", "5"]),
    ("kiz.vrk", "kiz_steps6.lco", ["--max-steps", "6"]),
    ("kiz.vrk", "kiz_objects10.lco", ["--max-objects", "10"]),
    ("kiz.vrk", "kiz_objects11.lco", ["--max-objects", "11"]),
    ("kiz.vrk", "kiz_objects12.lco", ["--max-objects", "12"]),
    ("growth.vrk", "growth_objects8.lco", ["--max-objects", "8"]),
    ("growth.vrk", "growth_objects9.lco", ["--max-objects", "9"]),
    ("growth.vrk", "growth_objects10.lco", ["--max-objects", "10"]),
    ("labels.vrk", "labels_deep.lco", []),
    ("labels.vrk", "labels_low.lco", ["--retranslation", "low"]),
    ("deep_loop.vrk", "deep_loop_deep.lco", []),
    ("ptr_equals.vrk", "ptr_equals.lco", ["--retranslation", "low"]),
    ("ptr_result.vrk", "ptr_result.lco", []),
    ("ptr_subst.vrk", "ptr_subst_steps2.lco", ["--max-steps", "2"]),
    ("renaming.vrk", "renaming_off.lco", []),
    ("renaming.vrk", "renaming_on.lco", ["--show-renaming"]),
    ("layout.vrk", "layout.lco", []),
    ("crlf.vrk", "crlf.lco", []),
    ("trailing_blank.vrk", "trailing_blank.lco", []),
    ("bad/leading_blank.vrk", "bad_leading_blank.err", []),
    ("bad/record_tag.vrk", "bad_record_tag.err", []),
    ("bad/declaration_tag.vrk", "bad_declaration_tag.err", []),
    ("bad/program_word.vrk", "bad_program_word.err", []),
    ("bad/blank_line_after_abstraction.vrk", "bad_blank_line_after_abstraction.err", []),
]

OPTION_SETTINGS = {
    "--debug": ("debug", True),
    "--applicative": ("normal", False),
    "--show-renaming": ("show_renaming", True),
}


def settings_of(options):
    settings = {}
    words = iter(options)
    for word in words:
        if word in OPTION_SETTINGS:
            key, value = OPTION_SETTINGS[word]
            settings[key] = value
        elif word == "--max-steps":
            settings["max_steps"] = int(next(words))
        elif word == "--max-objects":
            settings["max_objects"] = int(next(words))
        elif word == "--retranslation":
            settings["mode"] = next(words)
    return settings


def seconds_free(text):
    return re.sub(r" - [0-9]+ sec\(s\)", " - N sec(s)", text)


def main(programs, expected):
    failures = 0
    for program, expectation, options in CASES:
        with open(os.path.join(programs, program), "rb") as handle:
            data = handle.read().decode("latin-1")
        with open(os.path.join(expected, expectation), "rb") as handle:
            want = handle.read().decode("latin-1")
        outcome = reference.simulate_deep_stack(os.path.basename(program), data,
                                                **settings_of(options))
        if expectation.endswith(".err"):
            got = "".join(m + "\n" for m in outcome.messages) if outcome.text is None else outcome.text
        else:
            got = outcome.text if outcome.text is not None else "\n".join(outcome.messages)
            want, got = seconds_free(want), seconds_free(got)
        if got != want:
            failures += 1
            print("%s %s: the model gives\n%s\ninstead of\n%s" % (program, " ".join(options), got, want))
    print("%d of %d hand-derived cases agree with the model" % (len(CASES) - failures, len(CASES)))
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
