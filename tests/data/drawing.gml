# A network as yEd and networkx write it: positions in each node's graphics block.
graph [
  directed 0
  node [
    id 10
    label "core a"
    graphics [ x 100.0 y 50.0 w 30.0 h 30.0 type "ellipse" ]
  ]
  node [
    id 20
    label "core b"
    graphics [ x 300.0 y 50.0 ]
  ]
  node [
    id 30
    label "edge 'c'"
    graphics [ x 200.0 y 250.0 ]
  ]
  edge [ source 10 target 20 graphics [ width 2 ] ]
  edge [ source 20 target 30 ]
  edge [ source 30 target 10 ]
  edge [ source 30 target 30 ]
]
