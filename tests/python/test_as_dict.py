"""The results as plain Python values (as_dict), and the package's own documentation: what
help() shows for each entry, and the type stub of the compiled module."""

import json
import os
import pydoc

import networkx as nx

import netrel


def test_reliability_as_dict_holds_every_field_and_goes_to_json():
    r = netrel.reliability(nx.petersen_graph(), p=0.5)
    d = r.as_dict()
    fields = [name for name in dir(r) if not name.startswith("_") and name != "as_dict"
              and not callable(getattr(r, name))]
    # Every field of the result but the tuple that repeats two of them.
    assert set(d) == set(fields) - {"largest_block"}
    for name, value in d.items():
        assert value == getattr(r, name), name
    assert d["reliability"] == 5968 / 32768 and d["method_blocks"] == dict(r.method_blocks)
    assert json.loads(json.dumps(d)) == d


def test_evolve_result_as_dict_is_plain_and_matches_the_result():
    result = netrel.evolve(nodes=6, links=8, population=6, tournament=2, iterations=2, cost=40,
                           diameter=3, p=0.9, seed=5)
    d = json.loads(json.dumps(result.as_dict()))
    assert d["best"] == result.best and d["link_budget"] == result.link_budget
    assert [i["reliability"] for i in d["population"]] == result.reliabilities
    best = d["population"][result.best]
    assert sorted((u, v) for u, v, _ in best["links"]) == sorted(result.best_graph().edges)
    assert [row["verdict"] for row in d["log"]] == [row[2] for row in result.log]
    assert [row[0] for row in d["generations"]] == [0, 1, 2]
    assert d["tallies"] == result.tallies


def test_help_explains_arguments_units_and_errors():
    text = pydoc.render_doc(netrel.reliability, renderer=pydoc.plaintext)
    for words in ("p_attr", "timeout", "seconds", "bytes", "ValueError", "OSError",
                  "TimeoutError", "MemoryError", "Reliability"):
        assert words in text, words
    fields = pydoc.render_doc(netrel.Reliability, renderer=pydoc.plaintext)
    for words in ("unreliability", "log10", "seconds", "method_blocks", "as_dict"):
        assert words in fields, words
    for entry in (netrel.evolve, netrel.design):
        assert "ValueError" in entry.__doc__ and "seconds" in entry.__doc__, entry
    for entry in (netrel.EvolveResult, netrel.Individual):
        assert "reliability" in entry.__doc__ and callable(entry.as_dict), entry


def test_the_package_ships_its_type_information():
    folder = os.path.dirname(netrel.__file__)
    assert os.path.isfile(os.path.join(folder, "py.typed"))
    with open(os.path.join(folder, "_core.pyi"), encoding="utf-8") as f:
        stub = f.read()
    # The stub names every function and field the compiled module has.
    for name in dir(netrel._core):
        if not name.startswith("_"):
            assert name in stub, name
    for name in dir(netrel.Reliability):
        if not name.startswith("_"):
            assert name in stub, name
