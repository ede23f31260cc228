# Four sites at the corners of a 300 x 400 rectangle (plane coordinates) and the path that
# links three of its sides today: 300 + 400 + 300 = 1000 units. The missing side is 400
# long, each diagonal 500.
graph [
  directed 0
  node [ id 1 label "North-west" graphics [ x 0 y 0 ] ]
  node [ id 2 label "North-east" graphics [ x 300 y 0 ] ]
  node [ id 3 label "South-east" graphics [ x 300 y 400 ] ]
  node [ id 4 label "South-west" graphics [ x 0 y 400 ] ]
  edge [ source 1 target 2 ]
  edge [ source 2 target 3 ]
  edge [ source 3 target 4 ]
]
