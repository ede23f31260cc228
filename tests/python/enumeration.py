"""All-terminal reliability by enumerating every state of the links: the independent truth the
module's answers are checked against (2^m states, for the small graphs of the tests)."""

import itertools
from fractions import Fraction

import networkx as nx


def enumerate_reliability(nodes, links):
    """R and 1 - R as exact fractions. links: (u, v, p) with p a Fraction or an int; parallel
    links and self-loops count as the independent links they are."""
    works = Fraction(0)
    fails = Fraction(0)
    for state in itertools.product((True, False), repeat=len(links)):
        g = nx.Graph()
        g.add_nodes_from(nodes)
        weight = Fraction(1)
        for up, (u, v, p) in zip(state, links):
            weight *= p if up else 1 - p
            if up:
                g.add_edge(u, v)
        if nx.is_connected(g):
            works += weight
        else:
            fails += weight
    return works, fails
