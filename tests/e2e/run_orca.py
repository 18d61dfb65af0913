#!/usr/bin/python3
"""Runs Debian's Orca for a test: as /usr/bin/orca does, with three changes.
  - It goes by a process name of its own: Orca will not start beside another Orca of the
    same user, and another's --replace would end it.
  - Its debug file is written line by line, so that each utterance can be read as soon as
    it is said.
    run_orca.py ORCA_ARGUMENTS...
"""
import builtins
import functools
import runpy
import sys

orca = runpy.run_path("/usr/bin/orca", run_name="orca_for_a_test")
names = orca["main"].__globals__
real_set_name = names["setProcessName"]
names["setProcessName"] = lambda name: real_set_name("orca-e2e")
names["otherOrcas"] = lambda: []
names["open"] = functools.partial(builtins.open, buffering=1)
sys.exit(orca["main"]())
