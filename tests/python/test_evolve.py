"""netrel.evolve: the design run from Python, its settings checked by the engine's rules, its
callback, its result converted back to networkx."""

import os
import signal
import threading
from fractions import Fraction

import networkx as nx
import pytest

import netrel
from enumeration import enumerate_reliability

# Six nodes, eight links to start and a budget of E = m + trunc((pairs - m) cost / 100)
# = 8 + trunc((15 - 8) 0.4) = 10 links: every design stays small enough to enumerate its
# 2^10 link states.
SMALL = dict(nodes=6, links=8, population=6, tournament=2, iterations=3, cost=40, diameter=3,
             p=0.9)


def without_times(log):
    return [row[:5] for row in log]


def test_a_seed_repeats_the_run_and_the_callback_sees_every_generation():
    seen = []
    first = netrel.evolve(seed=7, callback=lambda *row: seen.append(row), **SMALL)
    second = netrel.evolve(seed=7, **SMALL)
    assert first.reliabilities == second.reliabilities
    assert without_times(first.log) == without_times(second.log)
    assert first.generations == second.generations
    # Generation 0 is the initial population, then one call per iteration, on this thread.
    assert [row[0] for row in seen] == [0, 1, 2, 3]
    assert seen == first.generations
    for _, best, mean, worst in seen:
        assert best >= mean >= worst
    # The last generation's figures are those of the final population.
    assert seen[-1][1] == max(first.reliabilities)
    assert seen[-1][3] == min(first.reliabilities)


def test_final_population_against_enumeration_and_breadth_first_diameters():
    result = netrel.evolve(seed=3, **SMALL)
    assert result.link_budget == 10
    assert len(result.population) == 6
    for individual, g in zip(result.population, result.graphs()):
        assert g.number_of_nodes() == 6 and nx.is_connected(g)
        assert 8 <= g.number_of_edges() <= 10  # within the budget
        links = [(u, v, Fraction("0.9")) for u, v in g.edges]
        works, _ = enumerate_reliability(g.nodes, links)
        assert individual.reliability == pytest.approx(float(works), rel=1e-12)
        assert individual.diameter == nx.diameter(g) <= 3
    best = result.best_graph()
    assert nx.utils.graphs_equal(best, result.graphs()[result.best])
    assert result.reliabilities[result.best] == max(result.reliabilities)
    assert all(d["reliability"] == 0.9 for _, _, d in best.edges(data=True))


def test_operation_log_and_tallies_agree():
    result = netrel.evolve(seed=11, **SMALL)
    # Two operations (a crossover and a mutation) per slot of each generation: 2 x 6 x 3.
    assert len(result.log) == 36
    assert [row[0] for row in result.log] == list(range(1, 37))
    verdicts = [row[2] for row in result.log]
    t = result.tallies
    assert (verdicts.count(0), verdicts.count(1), verdicts.count(2)) == \
        (t["constraint_cuts"], t["reliability_cuts"], t["approved"])
    assert result.log_csv.splitlines()[0] == "column,header,verdict,edges,rel,time_orig,time_cumul"


@pytest.mark.parametrize("settings, words", [
    (dict(nodes=1), "Number of Vertex: 1 is outside 2..255"),
    (dict(tournament=100), "Tournament: 100 is outside 1..30"),
    (dict(mutation=2.0), "Mutation Prob.: 2.0 is outside 0..1"),
    (dict(seed=-1), "Seed: -1 is outside 0..18446744073709551615"),
    (dict(nodes=2.5), "Number of Vertex: '2.5' is not a whole number"),
    (dict(method="fast"), "'fast' is not one of"),
    # A negative cost is refused, also where the formula's rounding would leave E = m.
    (dict(SMALL, cost=-1), "cost=-1 is below 0"),
])
def test_settings_are_refused_by_the_engine_rules(settings, words):
    with pytest.raises(ValueError) as caught:
        netrel.evolve(**settings)
    assert words in str(caught.value) and "\n" not in str(caught.value)


def test_an_error_in_the_callback_stops_the_run():
    def callback(generation, best, mean, worst):
        if generation == 1:
            raise RuntimeError("enough")

    with pytest.raises(RuntimeError, match="enough"):
        netrel.evolve(seed=1, callback=callback, **SMALL)
    with pytest.raises(TypeError, match="not callable"):
        netrel.evolve(callback=3)


# 30 individuals of 60 nodes over 1000 generations: far more than a fraction of a second.
LONG = dict(nodes=60, links=100, iterations=1000, cost=100, diameter=10, seed=1)


def test_time_limit_ends_a_long_run():
    with pytest.raises(TimeoutError, match="time limit"):
        netrel.evolve(timeout=0.3, **LONG)


def test_ctrl_c_stops_a_long_run():
    # A real SIGINT to the process, as a terminal sends it; whichever thread the system hands
    # it to, the interpreter raises KeyboardInterrupt. The time limit only ends the test should
    # the interrupt be lost, and would then fail it with TimeoutError.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    try:
        with pytest.raises(KeyboardInterrupt):
            netrel.evolve(timeout=60, **LONG)
    finally:
        timer.cancel()
        signal.signal(signal.SIGINT, previous)
    # The module stays usable, and the stop did not stay behind for the next run.
    assert len(netrel.evolve(seed=7, **SMALL).population) == 6


def test_memory_bounds_every_evaluation_of_the_run():
    # memory= is a limit the run keeps, not a setting it only reads: an ample one changes
    # nothing, ...
    plain = netrel.evolve(seed=7, **SMALL)
    ample = netrel.evolve(seed=7, memory="2G", **SMALL)
    assert ample.reliabilities == plain.reliabilities
    assert without_times(ample.log) == without_times(plain.log)
    # ... the subset method on a dense block of 12 nodes needs 136 KiB, above 128 KiB, ...
    dense = dict(nodes=12, links=60, population=2, tournament=2, iterations=1, cost=0,
                 diameter=11, seed=1, method="subsets")
    with pytest.raises(MemoryError) as caught:
        netrel.evolve(memory="128K", **dense)
    assert "above the memory limit of 128 KiB" in str(caught.value)
    assert "\n" not in str(caught.value)
    with pytest.raises(ValueError, match="memory: 'lots' is not a size such as 512M or 2G"):
        netrel.evolve(memory="lots", **SMALL)
    # ... and the limit ends with the call: the same run goes through without it.
    assert len(netrel.evolve(**dense).population) == 2
