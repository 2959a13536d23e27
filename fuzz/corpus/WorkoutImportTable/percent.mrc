[course header]
minutes percent
[end course header]
[course data]
0 50
10 80
[end course data]
[COURSE TEXT]
0 Ride easy
[END COURSE TEXT]
