-- Views the program reads by position; their column order is the contract.
-- "Owed" is one convention everywhere: the stays' sums minus the payments'
-- stored sums, each with the sign of its pay type's attribute (a return's
-- taken away, any other's added), as the stays tab, the bills and the reports
-- compute it.

-- One row per person for the persons list, showing the stay with the latest
-- check-in. Marker: 4 no stay, 3 imported from the outside system (external
-- id set) and not yet accommodated, 2 something owed, 1 nothing owed.
-- Region is the region of the person's workplace. The stay, the sums, the
-- stream and the region come from person_figures, which the server keeps up to
-- date, so the whole list is read without aggregating or joining side tables.
create view person_view as
select p.id,
       case when f.stay is null then case when p.foreign_id is not null then 3 else 4 end
            when f.owed then 2
            else 1 end as marker,
       concat_ws(' ', p.surname, p.name, p.fname) as fio,
       p.dat,
       rg.name as region,
       s.name as stream,
       f.dat_in,
       f.dat_out,
       rm.num as room,
       u.fio as admin,
       p.foreign_id,
       p.comments,
       p.org_id
from ph_person p
left join person_figures f on f.person = p.id
left join rooms rm on rm.id = f.room
left join streams s on s.id = f.stream
left join regions rg on rg.id = f.region
left join users u on u.id = p.adm;

-- Messages of the info window: who checks out today, and who of them still owes.
create view info_view as
select a.whom,
       concat_ws(' ', p.surname, p.name, p.fname) as fio,
       'Выезд сегодня, комната ' || coalesce(rm.num, '') as message,
       p.org_id
from accommodation a
join ph_person p on p.id = a.whom
left join rooms rm on rm.id = a.room
where a.dat_out >= current_date and a.dat_out < current_date + 1
union all
select p.id,
       concat_ws(' ', p.surname, p.name, p.fname),
       'Задолженность на день выезда: '
           || replace(money_text(f.charged - f.paid), '.', ',') || ' руб.',
       p.org_id
from ph_person p
join person_figures f on f.person = p.id
where f.charged - f.paid > 0
  and p.id in (select a.whom from accommodation a
               where a.dat_out >= current_date and a.dat_out < current_date + 1);

-- A person's stays for the stays tab; days and hours by the same rule as the sum.
create view accommodation_view as
select a.id,
       a.whom,
       rm.size,
       rm.num,
       a.dat_in,
       a.dat_out,
       rt.type as rate_type,
       rt.cost,
       rt.cost_hour,
       l.days,
       l.hours,
       a.summ,
       u.fio as admin
from accommodation a
join rooms rm on rm.id = a.room
join rates rt on rt.id = a.rate
left join users u on u.id = a.adm
cross join lateral calc_accommodation_lifetime(a.*, rt.formula) l;

-- Payer: the contract's organisation, else the contract's own name. The sum
-- is the stored one; pay_kind, the pay type's attribute, gives its sign in a total.
create view payments_view as
select p.id,
       p.whom,
       p.summ,
       p.pay_date,
       pt.name as pay_type,
       coalesce(o.name, pr.name) as payer,
       u.fio as cassir,
       pt.type as pay_kind
from payments p
left join pay_type pt on pt.id = p.pay_type
left join pay_type pr on pr.id = p.payer
left join orgs o on o.id = pr.payer
left join users u on u.id = p.cassir;

-- A line's sum is valued as on the printed receipt: pay type kind × quantity
-- × rate, so a return counts negative and a line awaiting payment counts 0.
create view receipts_view as
select r.id,
       r.num,
       eu.name as service,
       r.dat_start,
       r.dat_end,
       eu.ed_izm,
       eu.rate,
       coalesce(pt.type, 0) * r.amount * eu.rate as summ,
       u.fio as cassir,
       pt.name as pay_type,
       pr.name as property,
       pr.num as property_num,
       r.amount
from receipts r
left join extra_usl eu on eu.id = r.usl
left join users u on u.id = r.cassir
left join pay_type pt on pt.id = r.pay_type
left join property pr on pr.id = r.property;

create view receipt_property_view as
select r.id as receipt_id,
       pr.id as property_id,
       r.num,
       pr.name,
       pr.num as property_num,
       u.fio as receiver,
       r.receive_date
from receipts r
join property pr on pr.id = r.property
left join users u on u.id = r.receiver;

-- Price is the programme's cost, as the printed receipt and the reports take it.
create view paid_education_receipts_view as
select per.whom,
       per.id,
       per.num,
       per.date_start,
       per.date_end,
       lp.name,
       lp.cost,
       per.pay_date,
       pt.name as pay_type,
       u.fio as cassir
from paid_education_receipts per
left join learning_progs lp on lp.id = per.learning_program
left join pay_type pt on pt.id = per.pay_type
left join users u on u.id = per.cassir;

-- The stored cost is always 0: the sum comes from the route's rate, valued
-- as on the printed receipt.
create view transport_receipts_view as
select tsr.whom,
       tsr.id,
       tsr.number,
       eu.name,
       tsr.date,
       eu.ed_izm,
       tsr.amount,
       coalesce(pt.type, 0) * tsr.amount * eu.rate as summ,
       pt.name as pay_type,
       tsr.pay_date,
       u.fio as cassir
from transport_services_receipts tsr
left join extra_usl eu on eu.id = tsr.route
left join pay_type pt on pt.id = tsr.pay_type
left join users u on u.id = tsr.cassir;
