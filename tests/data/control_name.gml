graph [
  node [ id 1 label "badname[2J" ]
  node [ id 2 label "line
break" ]
  edge [ source 1 target 2 reliability 2 ]
]
